/*
 * Tests the guide window on its own, with a real workspace and a navigator that records calls
 * instead of opening windows. The tests cover the layout at several sizes, the picture and its
 * save click, and the hand-over made by each step button. Dialog hooks and the recorded calls show
 * what a click led to.
 */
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
        // The guide is a member and so already exists here; it has to pick up the design from the
        // workspace after its own construction.
        workspace.loadStartupDesign();
        guide.show();
    }
    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    // Declared last because it takes references to the members above; it is also destroyed before
    // them.
    GuideWindow guide{workspace, navigator};
    QPushButton *button(const char *name) { return test::findControl<QPushButton>(&guide, name); }
    QWidget *part(const char *name) { return test::findControl<QWidget>(&guide, name); }
};
} // namespace

TEST_F(Guide, EightEqualRowsAndTwoColumns)
{
    for (const QSize size : {QSize(383, 610), QSize(500, 800), QSize(300, 400)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        guide.resize(size);
        const double h = size.height() / 8.0;
        // At 383 by 610 a row is 76.25 high and half the width, 191.5, rounds to 192. Rows are
        // whole pixels, hence the tolerance of 1.
        const int half = qRound(size.width() / 2.0);
        for (const char *name : {"Button6", "Button1", "Button2", "Button3", "Button11", "Button8", "Button7",
                                 "Button9", "Button10"})
            EXPECT_NEAR(button(name)->height(), h, 1.0) << name;
        EXPECT_EQ(part("Panel2")->width(), half);
        EXPECT_EQ(part("Panel1")->x(), half);
        EXPECT_NEAR(part("Panel4")->height(), 2 * h, 1.0);
        EXPECT_NEAR(part("Image1")->width(), 2 * h, 1.0);
        EXPECT_EQ(part("Image1")->width(), part("Image1")->height());
        EXPECT_NEAR(button("Button11")->y(), 3 * h, 1.0);
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height, so 1
        // is added.
        EXPECT_NEAR(button("Button10")->geometry().bottom() + 1, size.height(), 1.0);
        EXPECT_TRUE(button("Button4")->isHidden()); // the camera step stays hidden
    }
    // At the design size the rows are 76.25 high and the picture 152.5 square.
    guide.resize(383, 610);
    EXPECT_TRUE(button("Button1")->height() == 76 || button("Button1")->height() == 77);
    EXPECT_TRUE(part("Image1")->width() == 152 || part("Image1")->width() == 153);
}

TEST_F(Guide, ThePictureShowsTheImpressionAndAClickSavesIt)
{
    const QImage shown = part("Image1")->grab().toImage();
    // The frame prints red near the top of the square; the cut face is white.
    const int side = part("Image1")->width();
    EXPECT_EQ(shown.pixelColor(side / 2, side / 2), QColor(Qt::white));
    bool red = false;
    // Scans down the middle column through the top quarter and stops at the first pure red pixel,
    // so the frame's exact position does not matter.
    for (int y = 0; y < side / 4 && !red; ++y)
        red = shown.pixelColor(side / 2, y) == QColor(Qt::red);
    EXPECT_TRUE(red);

    // With the save dialog cancelled nothing is written and the guide stays.
    int asked = 0;
    // An empty file name is how the hook reports a cancelled dialog.
    ui::Dialogs::saveFile() = [&](QWidget *, const QString &) {
        ++asked;
        return QString();
    };
    const QPointF at(side / 2.0, side / 2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, part("Image1")->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the counter can be checked right away. The release
    // alone is sent, without a press.
    QApplication::sendEvent(part("Image1"), &release);
    EXPECT_EQ(asked, 1);
    // Also proves that loading the start-up design left no file behind.
    EXPECT_TRUE(QDir(test::dataDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(guide.isVisible());
    EXPECT_TRUE(navigator.calls.isEmpty());
}

TEST_F(Guide, StepsHandOverThroughTheNavigator)
{
    const std::pair<const char *, const char *> rows[] = {
        {"Button1", "showMaterial"},          {"Button2", "showNameEntry"},      {"Button3", "showImport"},
        {"Button11", "showEditorForEditing"}, {"Button7", "showEditorForOrder"}, {"Button9", "showCart"}};
    for (const auto &[name, call] : rows) {
        // The step before hid the guide, so it is shown again; otherwise the visibility check
        // below would prove nothing.
        guide.show();
        navigator.calls.clear();
        button(name)->click();
        EXPECT_EQ(navigator.calls, QStringList{QString::fromLatin1(call)}) << name;
        EXPECT_FALSE(guide.isVisible());
    }
}
