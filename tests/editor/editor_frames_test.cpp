/*
 * Tests the ways to change the size and the frame of a whole design: the size button, the style
 * toggle and the name panel's OK. Each changes the workspace's document, and the tests compare
 * that with what the window shows afterwards, such as captions, messages and which panels are
 * hidden. The tests start from the unsaved default design, which is round, framed and 250 cells
 * wide.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "editor/editor_window.h"
#include "editor/name_panel.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {
// The editor alone on a workspace with the start-up design (none saved: an empty 10.5 mm design).
class EditorFrames : public testing::Test {
protected:
    // The tests count on the default design, so setup fails if a saved one was loaded instead.
    void SetUp() override { ASSERT_FALSE(workspace.loadStartupDesign()); }
    test::RecordedMessages recorded;
    // Refers to the list inside recorded, which therefore has to be declared first.
    QStringList &messages = recorded.texts;
    Workspace workspace;
    test::RecordingNavigator navigator;
    // Declared last, so that it is built after the workspace and navigator it refers to and
    // destroyed before them.
    EditorWindow editor{workspace, navigator};
};
} // namespace

TEST_F(EditorFrames, SizeButtonAppliesTheSelectedItem)
{
    EditorWindow *e = &editor;
    ASSERT_EQ(workspace.document().design.bitmap.width(), 250);
    e->showNamePanel(); // the name panel replaces the tool bars
    EXPECT_FALSE(findControl<NamePanel>(e, "Panel7")->isHidden());
    EXPECT_TRUE(findControl<QWidget>(e, "Panel3")->isHidden());
    // Leaves the pen tool on purpose: the check of RadioButton2 below shows that applying a size
    // returns to the pen.
    findControl<QRadioButton>(e, "RadioButton1")->setChecked(true);
    // Entry 14 is 角24, whose side is 24 × 20 + 40 = 520.
    findControl<QComboBox>(e, "ComboBox2")->setCurrentIndex(14);
    e->applyMaterialSize();
    EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを250から520に変更しました。")});
    EXPECT_EQ(workspace.document().design.bitmap.width(), 520);
    EXPECT_TRUE(workspace.document().design.isSquare());
    EXPECT_TRUE(findControl<NamePanel>(e, "Panel7")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(e, "Panel3")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(e, "Panel11")->isHidden());
    EXPECT_TRUE(findControl<QRadioButton>(e, "RadioButton2")->isChecked());
    messages.clear();
    e->applyMaterialSize(); // same size: no message
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EditorFrames, FrameToggleFlipsTheCaptionAndClosesTheDrawer)
{
    EditorWindow *e = &editor;
    e->show();
    QWidget *drawer = e->findChild<QWidget *>(QStringLiteral("Panel14"));
    ASSERT_NE(drawer, nullptr);
    findControl<QPushButton>(e, "SpeedButton1")->click();                                     // the drawer ...
    e->findChild<QPushButton *>(QStringLiteral("Button23"))->click(); // ... its edit page
    ASSERT_TRUE(findControl<QPushButton>(e, "Button38")->isVisible());
    // The caption names the style a press would give, not the current one: a framed design offers
    // 白文, a frameless one 朱文.
    EXPECT_EQ(findControl<QPushButton>(e, "Button38")->text(), QStringLiteral("白文"));
    findControl<QPushButton>(e, "Button38")->click();
    EXPECT_EQ(findControl<QPushButton>(e, "Button38")->text(), QStringLiteral("朱文"));
    EXPECT_FALSE(workspace.document().design.hasFrame());
    EXPECT_TRUE(drawer->isHidden());
    // The toggle is one step of the history.
    e->undo();
    EXPECT_TRUE(workspace.document().design.hasFrame());
    e->redo();
    EXPECT_FALSE(workspace.document().design.hasFrame());
    findControl<QPushButton>(e, "Button38")->click();
    EXPECT_EQ(findControl<QPushButton>(e, "Button38")->text(), QStringLiteral("白文"));
    EXPECT_TRUE(workspace.document().design.hasFrame());
}

TEST_F(EditorFrames, NamePanelOkWithoutANameMakesAnEmptyFramedDesign)
{
    EditorWindow *e = &editor;
    e->showNamePanel();
    findControl<QComboBox>(e, "ComboBox2")->setCurrentIndex(7); // 角9
    // This takes the frame off the current design. The design that OK makes must have a frame all
    // the same, and the caption must go back to 白文 with it.
    e->toggleFrameStyle(); // the style button now offers red
    findControl<QPushButton>(e, "Button1")->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(workspace.shop().usesLocalServer()); // no request, so no shop either
    EXPECT_EQ(workspace.document().design.bitmap.width(), 220);
    EXPECT_TRUE(workspace.document().design.isSquare());
    EXPECT_TRUE(workspace.document().design.hasFrame());
    EXPECT_EQ(findControl<QPushButton>(e, "Button38")->text(), QStringLiteral("白文"));
    EXPECT_TRUE(findControl<NamePanel>(e, "Panel7")->isHidden());
    EXPECT_FALSE(findControl<QWidget>(e, "Panel3")->isHidden());
}
