/*
 * Runs the seal check the two ways a user meets it: from the drawer button, where findings are
 * listed, marked on the canvas and corrected, and as a question before a program is made or an
 * order built. The fixture replaces the message and choice dialogs, so their texts are recorded
 * and a question gets the index held in answer. Strokes go through the editor session as pointer
 * input; a new one changes the design, which makes the check ask again after its findings were
 * seen.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "test_support.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;
using hanko::test::findControl;

namespace {

class SealCheckWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Both hooks capture this, so TearDown must restore the defaults before the fixture is
        // gone. answer is read when a question comes up, so a test can change it between clicks.
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
        Dialogs::choice() = [this](QWidget *, const QString &text, const QStringList &buttons) {
            questions << text;
            lastButtons = buttons;
            return answer;
        };
        workspace = std::make_unique<Workspace>();
        editor = std::make_unique<EditorWindow>(*workspace, navigator);
        workspace->loadStartupDesign();
        panel = findControl<NcSettingsPanel>(editor.get(), "Panel26");
        editor->show();
    }
    void TearDown() override
    {
        // The editor was built on *workspace, so it is destroyed first; panel was found inside the
        // editor and must not be used after this.
        editor.reset();
        workspace.reset();
        Dialogs::restoreDefaults();
    }

    // A pen stroke down the face, widthIndex + 1 cells wide.
    void drawStroke(int widthIndex, int x)
    {
        EditorSession &s = editor->session();
        s.chooseTool(ToolKind::Pen);
        s.setPenWidthIndex(widthIndex);
        const auto at = [](int cx, int cy, Qt::MouseButtons held) {
            return PointerValue{QPoint(cx, cy), held, Qt::LeftButton, Qt::NoModifier};
        };
        // The left button goes down at y 80, is dragged in steps of 10 to 170 and comes up there.
        // The release passes NoButton as held, since by then the button is up. widthIndex 1 gives
        // 2 cells, 9 gives 10.
        s.press(at(x, 80, Qt::LeftButton));
        for (int y = 90; y <= 170; y += 10)
            s.move(at(x, y, Qt::LeftButton));
        s.release(at(x, 170, Qt::NoButton));
    }

    QListWidget *list() const { return findControl<QListWidget>(editor.get(), "SealCheckList"); }
    QDockWidget *dock() const { return findControl<QDockWidget>(editor.get(), "SealCheckDock"); }
    QString summary() const { return findControl<QLabel>(editor.get(), "SealCheckSummary")->text(); }

    std::unique_ptr<Workspace> workspace;
    test::RecordingNavigator navigator;
    std::unique_ptr<EditorWindow> editor;
    NcSettingsPanel *panel = nullptr;
    QStringList messages, questions, lastButtons;
    int answer = 0;
};

} // namespace

TEST_F(SealCheckWindow, AThinStrokeIsFoundShownFixedAndGone)
{
    // One action for the engraving menu and the drawer.
    QAction *check = editor->action(QStringLiteral("actionSealCheck"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("印影チェック"));
    QPushButton *button = editor->drawer()->button(QStringLiteral("Button76"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("印影チェック"));

    // The default pen: two cells.
    drawStroke(1, 125);
    button->click();
    ASSERT_TRUE(dock()->isVisible());
    ASSERT_EQ(list()->count(), 1);
    EXPECT_TRUE(list()->item(0)->text().contains(QStringLiteral("印影に出ない線：この線は細すぎて印影に出ません（幅 ")))
        << list()->item(0)->text().toStdString();
    EXPECT_TRUE(editor->canvas()->mark().isEmpty());
    // Chosen, it is marked on the canvas over the stroke, with what to do.
    list()->setCurrentRow(0);
    const QRect mark = editor->canvas()->mark();
    EXPECT_TRUE(mark.contains(125, 90) && mark.contains(125, 160)) << mark.x() << "," << mark.y() << " " << mark.width()
                                                                   << "x" << mark.height();
    EXPECT_EQ(findControl<QLabel>(editor.get(), "SealCheckAdvice")->text(), QStringLiteral("太さ 4 以上で描いてください。"));

    // Drawn again with the widest pen: it prints, but the V-bit eats most of it,
    // and the check offers the correction.
    editor->undo();
    // The undo took away the thin stroke, so the findings below belong to the ten-cell one alone.
    drawStroke(9, 125);
    findControl<QPushButton>(editor.get(), "SealCheckAgain")->click();
    EXPECT_TRUE(editor->canvas()->mark().isEmpty());
    // Without at least one row the loop below would pass having checked nothing.
    ASSERT_GE(list()->count(), 1);
    for (int i = 0; i < list()->count(); ++i)
        EXPECT_TRUE(list()->item(i)->text().startsWith(QStringLiteral("● 工具で細る字"))) << list()->item(i)->text().toStdString();
    QPushButton *compensate = findControl<QPushButton>(editor.get(), "SealCheckCompensate");
    ASSERT_TRUE(compensate->isVisible());
    // The click ticks the box in the settings panel and also brings the findings up to date: the
    // list is expected empty without a press of SealCheckAgain.
    compensate->click();
    EXPECT_TRUE(findControl<QCheckBox>(panel, "CompensateBox")->isChecked());
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(summary(), QStringLiteral("指摘はありません。"));
    EXPECT_FALSE(compensate->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SealCheckWindow, MakingAProgramOrOrderingAsksAboutSeriousFindings)
{
    drawStroke(1, 125);
    editor->showSettingsForMachine();
    // "チェックを見る": no program, the findings instead.
    answer = 1;
    // answer is an index into the buttons listed below: 0 goes on, 1 shows the check, 2 goes on
    // and stops asking.
    findControl<QPushButton>(panel, "Button72")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.front().startsWith(QStringLiteral("印影チェックで 1 件の指摘があります（印影に出ない線 など）。")))
        << questions.front().toStdString();
    EXPECT_EQ(lastButtons, (QStringList{QStringLiteral("このまま続ける"), QStringLiteral("チェックを見る"),
                                        QStringLiteral("今後は確かめずに続ける")}));
    EXPECT_TRUE(navigator.calls.isEmpty());
    EXPECT_TRUE(workspace->program().isEmpty());
    EXPECT_TRUE(dock()->isVisible());

    // Seen, the same design is not asked about again.
    editor->showSettingsForMachine();
    // answer is still 1, which would stop the program again if a question came up; that it gets
    // made shows none did.
    findControl<QPushButton>(panel, "Button72")->click();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showMachine:10.5")});

    // Changed, it is; "今後は確かめずに続ける" makes it and stops asking.
    editor->show();
    drawStroke(1, 150);
    answer = 2;
    editor->showSettingsForMachine();
    findControl<QPushButton>(panel, "Button72")->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(navigator.calls.size(), 2);
    EXPECT_FALSE(workspace->settings().value(setting::askSealCheck));
    editor->show();
    // A fresh stroke, so this design has not been seen yet: the question count staying at 2 is
    // then due to the setting.
    drawStroke(1, 100);
    editor->showSettingsForMachine();
    findControl<QPushButton>(panel, "Button72")->click();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(navigator.calls.size(), 3);

    // An order is asked about too (the shop's tools are its own: the impression only).
    workspace->settings().setValue(setting::askSealCheck, true);
    editor->show();
    // Asking is back on, and this stroke makes the design unseen again. With answer 1 the order
    // stops, so the navigator's count stays at 3.
    drawStroke(1, 175);
    answer = 1;
    editor->buildOrderPage();
    ASSERT_EQ(questions.size(), 3);
    EXPECT_TRUE(questions.back().endsWith(QStringLiteral("このまま申込みしますか？"))) << questions.back().toStdString();
    EXPECT_EQ(navigator.calls.size(), 3);
}
