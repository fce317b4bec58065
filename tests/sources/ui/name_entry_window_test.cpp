/*
 * Drives the name entry window through its own controls, found by object name, and checks what it
 * shows and what it passes on. A Workspace supplies the chosen material by index, and a
 * RecordingNavigator keeps the screens asked for and the last name request for the test to read
 * back. Each test builds its own workspace, navigator and window, so nothing carries over between
 * them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sources/ui/name_entry_window.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

TEST(NameEntryWindow, LabelsFollowTheMaterialSize)
{
    Workspace workspace;
    test::RecordingNavigator navigator;
    NameEntryWindow window(workspace, navigator);
    NameEntryWindow *w = &window;
    EXPECT_EQ(w->objectName(), QStringLiteral("Form_mojiire"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("文字入れ"));
    EXPECT_EQ(w->size(), QSize(640, 480));
    EXPECT_EQ(test::findControl<QComboBox>(w, "ComboBox1")->currentText(), QStringLiteral("篆書"));
    EXPECT_EQ(test::findControl<QComboBox>(w, "ComboBox2")->currentText(), QStringLiteral("上から下"));
    struct Row {
        int index;
        const char *label1;
        bool two;
    };
    // One window serves all the rows, so each show must also undo the state left by the row
    // before: index 3 brings Edit2 out, 9 hides it and 12 brings it out again.
    for (const Row r : {Row{1, "姓または名", false}, Row{3, "姓", true}, Row{9, "姓", false}, Row{12, "姓", true},
                        Row{14, "会社名", false}}) {
        workspace.setMaterialIndex(r.index);
        // Filled before each show: a two-field material must keep this text, a one-field material
        // must clear it.
        test::findControl<QLineEdit>(w, "Edit2")->setText(QStringLiteral("太郎"));
        w->show();
        EXPECT_EQ(test::findControl<QLabel>(w, "Label1")->text(), QString::fromUtf8(r.label1)) << r.index;
        // isHidden() reports the control's own hidden flag, whatever the state of its parents.
        EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit2")->isHidden(), !r.two) << r.index;
        EXPECT_EQ(test::findControl<QLabel>(w, "Label2")->isHidden(), !r.two) << r.index;
        EXPECT_EQ(test::findControl<QLineEdit>(w, "Edit2")->text().isEmpty(), !r.two) << r.index;
        test::findControl<QPushButton>(w, "Button2")->click(); // キャンセル
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(navigator.calls.last(), QStringLiteral("showGuide"));
    }
}

TEST(NameEntryWindow, OkHandsTheNameRequestToTheEditor)
{
    Workspace workspace;
    test::RecordingNavigator navigator;
    NameEntryWindow w(workspace, navigator);
    workspace.setMaterialIndex(3); // 13.5
    w.show();
    test::findControl<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("山田"));
    test::findControl<QLineEdit>(&w, "Edit2")->setText(QStringLiteral("太郎"));
    test::findControl<QComboBox>(&w, "ComboBox1")->setCurrentIndex(4);
    test::findControl<QComboBox>(&w, "ComboBox2")->setCurrentIndex(1);
    test::findControl<QPushButton>(&w, "Button1")->click();
    // Comparing the whole list also proves that OK asked for nothing else.
    EXPECT_EQ(navigator.calls, QStringList{QStringLiteral("showEditorWithName")});
    EXPECT_FALSE(w.isVisible());
    const NameRequest &r = navigator.lastName;
    EXPECT_EQ(r.sei, QStringLiteral("山田"));
    EXPECT_EQ(r.mei, QStringLiteral("太郎"));
    EXPECT_EQ(r.typeface, 4);
    EXPECT_EQ(r.direction, 1);
    EXPECT_EQ(r.sizeItem, QStringLiteral("13.5"));
}

TEST(NameEntryWindow, AnEmptyNameIsAskedFor)
{
    test::RecordedMessages messages;
    Workspace workspace;
    test::RecordingNavigator navigator;
    NameEntryWindow w(workspace, navigator);
    w.show();
    // Blanks rather than an empty text: a name of spaces alone must count as missing.
    test::findControl<QLineEdit>(&w, "Edit1")->setText(QStringLiteral("  "));
    test::findControl<QPushButton>(&w, "Button1")->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("名前を入力してください")});
    EXPECT_TRUE(navigator.calls.isEmpty());
    EXPECT_TRUE(w.isVisible());
    // Assistive tools read the label with its field.
    EXPECT_EQ(test::findControl<QLabel>(&w, "Label1")->buddy(), test::findControl<QLineEdit>(&w, "Edit1"));
}
