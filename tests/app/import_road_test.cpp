#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "editor/editor_window.h"
#include "document/design_file.h"
#include "sources/ui/import_window.h"
#include "test_support.h"
#include "ui_support.h"
#include "ui_common/dialogs.h"
#include "ui_common/print_design.h"

using namespace hanko;
using namespace hanko::ui;

namespace {
class ImportRoad : public testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
        table = std::make_unique<WindowTable>();
        table->terminate = [] {};
        table->start();
    }
    void TearDown() override
    {
        // Without this the table would outlive messages, which is declared after it and so
        // destroyed first, while the recorder still points there.
        table.reset();
    }
    // Named windows only, so that an unnamed top-level widget cannot upset the comparisons with
    // exact lists.
    QList<QWidget *> visible() const
    {
        QList<QWidget *> v;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->objectName().isEmpty())
                v << w;
        return v;
    }
    std::unique_ptr<WindowTable> table;
    QStringList messages;
};
} // namespace

TEST_F(ImportRoad, PictureFromTheGuideBecomesTheEditorsDesignAndSurvivesARestart)
{
    QImage photo(600, 600, QImage::Format_RGB32);
    photo.fill(Qt::white);
    {
        // The inner block ends the painter before the photo is saved.
        QPainter p(&photo);
        p.fillRect(QRect(250, 100, 100, 400), Qt::black);
    }
    const QString photoPath = QDir(test::dataDir()).filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(photoPath));
    Dialogs::openPicture() = [photoPath](QWidget *, const QString &) { return photoPath; };

    auto *guide = table->find<GuideWindow>();
    auto *import = table->find<ImportWindow>();
    // 2b.画像データから作成する: the window and its open dialog
    test::findControl<QPushButton>(guide, "Button3")->click();
    EXPECT_EQ(visible(), QList<QWidget *>{import});
    ASSERT_TRUE(import->positioning());
    test::findControl<QPushButton>(import, "Button3")->click();
    test::findControl<QScrollBar>(import, "ScrollBar1")->setValue(100);
    test::findControl<QPushButton>(import, "Button1")->click();
    EXPECT_EQ(visible(), QList<QWidget *>{table->find<EditorWindow>()});
    // A copy, not a reference: the document it comes from goes with the table below.
    const SealDesign imported = table->workspace().document().design;
    // The dark bar stands in the middle of the design.
    EXPECT_EQ(imported.strokes.at(125, 125), 1);
    // The bar covers columns 250 to 349 of 600, so a point well off the middle along the first
    // index stays empty. A design that came out all dark would fail here.
    EXPECT_EQ(imported.strokes.at(60, 125), 0);
    EXPECT_TRUE(messages.isEmpty());

    // Back to the guide, quit, start again: the same design.
    table->find<EditorWindow>()->close();
    ASSERT_TRUE(guide->quitApplication());
    table.reset();
    // Not started: the saved design has to be in the document as soon as the table is asked for
    // it.
    table = std::make_unique<WindowTable>();
    const SealDocument &again = table->workspace().document();
    EXPECT_TRUE(again.design.strokes == imported.strokes);
    EXPECT_TRUE(again.design.material == imported.material);
    EXPECT_TRUE(again.design.frame == imported.frame);
}

TEST_F(ImportRoad, CameraStillOpensTheImportInPlace)
{
    QImage still(640, 480, QImage::Format_ARGB32);
    still.fill(0xFF808080u);
    table->showCamera(table->find<GuideWindow>());
    table->showImportWithPicture(table->find<GuideWindow>(), still);
    auto *import = table->find<ImportWindow>();
    EXPECT_TRUE(import->isVisible());
    EXPECT_TRUE(import->positioning());
}

TEST_F(ImportRoad, GuidePrintsThroughThePrintDialog)
{
    const QString pdf = QDir(test::dataDir()).filePath(QStringLiteral("guide.pdf"));
    // Returning true plays the accepted dialog; the printer has been turned to a PDF file, so no
    // real printer is needed.
    PrintDialog::choose() = [pdf](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    table->find<GuideWindow>()->printImpression();
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(messages.isEmpty());
}
