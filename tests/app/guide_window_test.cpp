#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>

#include "app/guide_window.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

namespace {
// The guide alone, shown at its design size.
class Guide : public testing::Test {
protected:
    void SetUp() override
    {
        workspace.loadStartupDesign();
        guide.show();
    }
    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    GuideWindow guide{workspace, navigator};
};
} // namespace

TEST_F(Guide, EightEqualRowsAndTwoColumns)
{
    for (const QSize size : {QSize(383, 610), QSize(500, 800), QSize(300, 400)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        guide.resize(size);
        const double h = size.height() / 8.0;
        const int half = qRound(size.width() / 2.0);
        for (QPushButton *b : {guide.Button6, guide.Button1, guide.Button2, guide.Button3, guide.Button11,
                               guide.Button8, guide.Button7, guide.Button9, guide.Button10})
            EXPECT_NEAR(b->height(), h, 1.0) << b->text().toStdString();
        EXPECT_EQ(guide.Panel2->width(), half);
        EXPECT_EQ(guide.Panel1->x(), half);
        EXPECT_NEAR(guide.Panel4->height(), 2 * h, 1.0);
        EXPECT_NEAR(guide.Image1->width(), 2 * h, 1.0);
        EXPECT_EQ(guide.Image1->width(), guide.Image1->height());
        EXPECT_NEAR(guide.Button11->y(), 3 * h, 1.0);
        EXPECT_NEAR(guide.Button10->geometry().bottom() + 1, size.height(), 1.0);
        EXPECT_TRUE(guide.Button4->isHidden()); // the camera step stays hidden
    }
    // At the design size the rows are 76.25 high and the picture 152.5 square.
    guide.resize(383, 610);
    EXPECT_TRUE(guide.Button1->height() == 76 || guide.Button1->height() == 77);
    EXPECT_TRUE(guide.Image1->width() == 152 || guide.Image1->width() == 153);
}

TEST_F(Guide, ThePictureShowsTheImpressionAndAClickSavesIt)
{
    const QImage shown = guide.Image1->grab().toImage();
    // The frame prints red near the top of the square; the cut face is white.
    const int side = guide.Image1->width();
    EXPECT_EQ(shown.pixelColor(side / 2, side / 2), QColor(Qt::white));
    bool red = false;
    for (int y = 0; y < side / 4 && !red; ++y)
        red = shown.pixelColor(side / 2, y) == QColor(Qt::red);
    EXPECT_TRUE(red);

    // With the save dialog cancelled nothing is written and the guide stays.
    int asked = 0;
    ui::Dialogs::saveFile() = [&](QWidget *, const QString &) {
        ++asked;
        return QString();
    };
    const QPointF at(side / 2.0, side / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, guide.Image1->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(guide.Image1, &release);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QDir(test::dataDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(guide.isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());
}

TEST_F(Guide, StepsHandOverThroughTheNavigator)
{
    const std::pair<QPushButton *, const char *> rows[] = {
        {guide.Button1, "showMaterial"}, {guide.Button2, "showNameEntry"}, {guide.Button3, "showImport"},
        {guide.Button11, "showEditorForEditing"}, {guide.Button7, "showEditorForOrder"}, {guide.Button9, "showCart"}};
    for (const auto &[button, call] : rows) {
        guide.show();
        navigator.calls.clear();
        button->click();
        EXPECT_EQ(navigator.calls, QStringList{QString::fromLatin1(call)}) << button->text().toStdString();
        EXPECT_FALSE(guide.isVisible());
    }
}
