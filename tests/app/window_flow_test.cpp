#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/guide_window.h"
#include "app/window_table.h"
#include "machine/ui/machine_window.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "sources/design_file.h"
#include "sources/ui/camera_window.h"
#include "sources/ui/import_window.h"
#include "sources/ui/name_entry_window.h"
#include "test_support.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

// Records message boxes instead of showing them, and counts the ends of the program.
class WindowFlow : public testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    }
    void TearDown() override
    {
        table.reset();
        Dialogs::restoreDefaults();
    }
    WindowTable &start()
    {
        table = std::make_unique<WindowTable>();
        table->terminate = [this] { ++terminated; };
        table->start();
        return *table;
    }
    // Every top-level window that is visible now.
    QList<QWidget *> visible() const
    {
        QList<QWidget *> v;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !w->objectName().isEmpty())
                v << w;
        return v;
    }

    std::unique_ptr<WindowTable> table;
    QStringList messages;
    int terminated = 0;
};

// Watches a window and records whether any window was visible whenever it hid.
class NeverBlank : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && o->isWidgetType()) {
            bool any = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                any = any || (w->isVisible() && w != o);
            blank = blank || !any;
        }
        return false;
    }
    bool blank = false;
};

} // namespace

TEST_F(WindowFlow, StartsWithOnlyTheGuideAndTheTableOfWindows)
{
    WindowTable &t = start();
    const QList<QWidget *> windows = {t.form_assist, t.Form2, t.Form_camera, t.Form_camera0,
                                      t.Form_mojiire, t.Form3, t.Form_inzaiselect, t.FormTyokoku};
    const QStringList captions = {"モリベル", "Tesavo", "画像の取り込み", "カメラ撮影",
                                  "文字入れ", "彫刻依頼", "印材の選択", "彫刻(BlueTooth接続)"};
    const QList<QSize> sizes = {{383, 610}, {981, 579}, {640, 480}, {640, 480},
                                {640, 480}, {1065, 480}, {666, 480}, {447, 480}};
    for (int i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i]->windowTitle(), captions[i]);
        EXPECT_EQ(windows[i]->size(), sizes[i]) << captions[i].toStdString();
    }
    EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WindowFlow, HandOversAndReturnTargets)
{
    WindowTable &t = start();
    NeverBlank watch;
    for (QWidget *w : QApplication::topLevelWidgets())
        w->installEventFilter(&watch);

    struct Case {
        QPushButton *button;
        QWidget *target;
    };
    const Case cases[] = {{t.form_assist->Button1, t.Form_inzaiselect},
                          {t.form_assist->Button2, t.Form_mojiire},
                          {t.form_assist->Button11, t.Form2},
                          {t.form_assist->Button9, t.Form3}};
    for (const Case &c : cases) {
        c.button->click();
        EXPECT_EQ(visible(), QList<QWidget *>{c.target}) << c.button->text().toStdString();
        c.target->close(); // the title bar's close box
        EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist}) << c.button->text().toStdString();
    }

    t.form_assist->Button4Click();
    EXPECT_EQ(visible(), QList<QWidget *>{t.Form_camera0});
    t.Form_camera0->close();
    t.form_assist->Button3Click();
    EXPECT_EQ(visible(), QList<QWidget *>{t.Form_camera});
    t.Form_camera->close();
    EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist});

    // The machine window returns to the editor, the editor to the guide.
    t.form_assist->Button11->click();
    handOver(t.Form2, t.FormTyokoku);
    t.FormTyokoku->close();
    EXPECT_EQ(visible(), QList<QWidget *>{t.Form2});
    t.Form2->Button16->click();
    EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist});
    t.form_assist->Button11->click();
    t.Form2->close();
    EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist});
    EXPECT_FALSE(watch.blank);
}

TEST_F(WindowFlow, EditorCloseLeavesPreviewFirst)
{
    WindowTable &t = start();
    t.form_assist->Button11->click();
    t.Form2->document().previewmode = true;
    t.Form2->Button16->click();
    EXPECT_FALSE(t.Form2->document().previewmode);
    EXPECT_EQ(visible(), QList<QWidget *>{t.Form2});
    t.Form2->Button16->click();
    EXPECT_EQ(visible(), QList<QWidget *>{t.form_assist});
}

TEST_F(WindowFlow, FirstStartMakesAnEmptyFramedDesign)
{
    WindowTable &t = start();
    SealDocument &doc = t.Form2->document();
    EXPECT_EQ(doc.side(), 250);
    EXPECT_FALSE(doc.kakumaru_hanbetsu());
    EXPECT_TRUE(doc.waku_hanbetsu());
    EXPECT_EQ(t.Form2->ComboBox2->currentText(), QStringLiteral("10.5"));
    EXPECT_EQ(rowOf(doc.bmp1, 0)[0], 0xFF0000FFu);
    EXPECT_EQ(rowOf(doc.bmp1, 125)[125], 0xFF000000u);
}

TEST_F(WindowFlow, QuitFromTheGuideSavesAndTheNextStartReadsIt)
{
    const QString path = autosavePath();
    {
        WindowTable &t = start();
        t.Form2->ComboBox2->setCurrentText(QStringLiteral("角12"));
        t.Form2->Button15Click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを250から280に変更しました。")});
        messages.clear();
        SealDocument &doc = t.Form2->document();
        for (int i = 30; i < 200; ++i)
            rowOf(doc.bmp1, i)[i] = kStroke;
        doc.MyClearner();
        t.form_assist->Button10->click();
        EXPECT_EQ(terminated, 1);
        ASSERT_TRUE(QFile::exists(path));
        SealDocument saved;
        saved.bmp1 = doc.bmp1;
        saved.BmpAry1 = doc.BmpAry1;
        saved.BmpAryInzai = doc.BmpAryInzai;
        saved.BmpAryWaku = doc.BmpAryWaku;
        table.reset();
        WindowTable &again = start();
        SealDocument &back = again.Form2->document();
        EXPECT_EQ(back.side(), 280);
        EXPECT_TRUE(back.BmpAry1 == saved.BmpAry1);
        EXPECT_TRUE(back.BmpAryInzai == saved.BmpAryInzai);
        EXPECT_TRUE(back.BmpAryWaku == saved.BmpAryWaku);
        EXPECT_TRUE(back.kakumaru_hanbetsu());
        EXPECT_EQ(again.Form2->ComboBox2->currentText(), QStringLiteral("12"));
        EXPECT_EQ(again.Form2->Button38->text(), QStringLiteral("白文"));
    }
    // Closing the guide by its close box saves as well; the editor's "終了" does not.
    {
        table.reset();
        WindowTable &t = start();
        t.form_assist->close();
        EXPECT_EQ(terminated, 2);
        QFile::remove(path);
        t.Form2->MenuItem3->trigger();
        EXPECT_EQ(terminated, 3);
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WindowFlow, BadAutosaveIsReportedOnceAndKept)
{
    const QString path = autosavePath();
    const QByteArray junk = "not an image at all";
    const QImage wrongSize = makeBitmap(300, kEmpty);
    for (int variant = 0; variant < 2; ++variant) {
        messages.clear();
        if (variant == 0) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(junk);
        } else {
            writeImageAtomically(wrongSize, path);
        }
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        WindowTable &t = start();
        EXPECT_EQ(messages, QStringList{notOurFileMessage()});
        SealDocument &doc = t.Form2->document();
        EXPECT_EQ(doc.side(), 250);
        EXPECT_FALSE(doc.waku_hanbetsu());
        EXPECT_EQ(rowOf(doc.bmp1, 125)[125], 0xFF0000FFu); // all outside the material
        // Nothing rewrote the file while the program ran.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        table.reset();
    }
}

TEST_F(WindowFlow, UnwritableDataFolderKeepsTheProgramOpen)
{
    qputenv("HANKO_DATA_DIR", QDir(test::dataDir()).filePath(QStringLiteral("gone")).toLocal8Bit());
    WindowTable &t = start();
    t.form_assist->close();
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(t.form_assist->isVisible());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("morivel.png")));
}
