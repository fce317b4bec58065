/*
 * Drives the editor of a complete window table through its size, frame and name controls, and
 * checks the document and panels behind them. The fixture collects message texts in a list, so no
 * modal box blocks a run and the wording can be compared. Each test builds its own WindowTable.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/name_panel.h"
#include "app/window_table.h"

using namespace hanko;
using namespace hanko::ui;

namespace {
class EditorFrames : public testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    }
    // The hook is static and its lambda holds this fixture's address, so it must go before the
    // fixture does.
    void TearDown() override { Dialogs::restoreDefaults(); }
    QStringList messages;
};
} // namespace

TEST_F(EditorFrames, SizeButtonAppliesTheSelectedItem)
{
    WindowTable table;
    EditorWindow *e = table.Form2;
    ASSERT_EQ(e->document().bmp1.width(), 250);
    e->MenuItem1Click(); // the name panel replaces the tool bars
    // isHidden() reads the panel's own flag, so it works even if the window itself is not on
    // screen.
    EXPECT_FALSE(e->Panel7->isHidden());
    EXPECT_TRUE(e->Panel3->isHidden());
    e->RadioButton1->setChecked(true);
    e->ComboBox2->setCurrentIndex(14);
    e->Button15Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("画像サイズを250から520に変更しました。")});
    EXPECT_EQ(e->document().bmp1.width(), 520);
    EXPECT_TRUE(e->document().kakumaru_hanbetsu());
    EXPECT_TRUE(e->Panel7->isHidden());
    EXPECT_FALSE(e->Panel3->isHidden());
    EXPECT_FALSE(e->Panel11->isHidden());
    EXPECT_TRUE(e->RadioButton2->isChecked());
    messages.clear();
    e->Button15Click(); // same size: no message
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EditorFrames, FrameToggleFlipsTheCaptionAndClosesTheDrawer)
{
    WindowTable table;
    EditorWindow *e = table.Form2;
    auto *drawer = new QWidget(e);
    drawer->setObjectName(QStringLiteral("Panel14"));
    // A new child widget starts out hidden; without show() the isHidden() check below would pass
    // whatever the button did.
    drawer->show();
    EXPECT_EQ(e->Button38->text(), QStringLiteral("白文"));
    e->Button38Click();
    EXPECT_EQ(e->Button38->text(), QStringLiteral("朱文"));
    EXPECT_FALSE(e->document().waku_hanbetsu());
    EXPECT_TRUE(drawer->isHidden());
    // The first toggle called the handler directly; this one goes through the button, which also
    // proves the signal connection.
    e->Button38->click();
    EXPECT_EQ(e->Button38->text(), QStringLiteral("白文"));
    EXPECT_TRUE(e->document().waku_hanbetsu());
}

TEST_F(EditorFrames, NamePanelOkWithoutANameMakesAnEmptyFramedDesign)
{
    WindowTable table;
    EditorWindow *e = table.Form2;
    e->MenuItem1Click();
    e->ComboBox2->setCurrentIndex(7); // 角9
    // Only the caption is changed, not the document, so finding "白文" at the end shows that OK
    // reset it.
    e->Button38->setText(QStringLiteral("朱文"));
    e->Panel7->Button1->click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(table.shop.usesLocalServer()); // no request, so no shop either
    EXPECT_EQ(e->document().bmp1.width(), 220);
    EXPECT_TRUE(e->document().kakumaru_hanbetsu());
    EXPECT_TRUE(e->document().waku_hanbetsu());
    EXPECT_EQ(e->Button38->text(), QStringLiteral("白文"));
    EXPECT_TRUE(e->Panel7->isHidden());
    EXPECT_FALSE(e->Panel3->isHidden());
}
