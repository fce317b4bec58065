/*
 * Runs one job through the windows as a user would: the guide opens the editor, the editor makes
 * the program, and the machine window streams it to a simulator. Message and choice hooks answer
 * in place of the modal boxes. Control moves by button clicks, while the waits let the connection
 * and the streaming finish before anything is checked.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

#include "app/guide_window.h"
#include "app/window_table.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "ui_common/dialogs.h"
#include "machine/simulator_link.h"
#include "test_support.h"
#include "machine/ui/machine_window.h"
#include "ui_support.h"

using namespace hanko;
using namespace hanko::ui;


// The whole road from the editor's code command to a finished engraving on the simulator.
TEST(EngraveRoad, CodeCommandThenMachineWindowEngravesEveryLine)
{
    QStringList messages;
    Dialogs::message() = [&](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    // The check's question before the program: go on.
    Dialogs::choice() = [](QWidget *, const QString &, const QStringList &) { return 0; };
    {
        // The inner block destroys the windows while messages, which the hook holds by reference,
        // is still alive.
        WindowTable t;
        t.terminate = [] {};
        t.start();
        auto *editor = t.find<EditorWindow>();
        test::findControl<QPushButton>(t.find<GuideWindow>(), "Button11")->click();
        SealDocument &doc = t.workspace().document();
        // Fills a block of 50 by 20 pixels, x 100 to 149 and y 110 to 129, so the program has
        // something to cut.
        for (int x = 100; x < 150; ++x)
            for (int y = 110; y < 130; ++y)
                rowOf(doc.design.bitmap, y)[x] = kStroke;
        // The pixels went straight into the bitmap, so the design has to read them back before the
        // program is made.
        doc.design.readBitmap();

        test::findControl<QAction>(editor, "MenuItem23")->trigger();
        test::findControl<QPushButton>(editor, "Button72")->click();
        ASSERT_FALSE(t.workspace().program().isEmpty());
        MachineWindow *m = t.find<MachineWindow>();
        ASSERT_TRUE(m->isVisible());
        EXPECT_TRUE(editor->isHidden());
        EXPECT_EQ(test::findControl<QLineEdit>(m, "inzai_size")->text(), *diameterOfMaterial(t.workspace().materialItem()));

        const int sim = test::findControl<QComboBox>(m, "ComboBox1")->findText(QStringLiteral("シミュレータ"));
        ASSERT_GE(sim, 0);
        // The item data must be replaced before the item is selected and the connection opened.
        test::findControl<QComboBox>(m, "ComboBox1")->setItemData(sim, QStringLiteral("sim")); // instant answers
        test::findControl<QComboBox>(m, "ComboBox1")->setCurrentIndex(sim);
        m->session().settleMs = 10;
        test::findControl<QPushButton>(m, "Button12")->click();
        // Opening is not finished when the click returns; both conditions must hold within 10
        // seconds before the next button is pressed.
        ASSERT_TRUE(test::waitFor([&] { return m->session().isOpen() && !m->session().busy(); }, 10000));
        test::findControl<QPushButton>(m, "Button11")->click();
        EXPECT_FALSE(test::findControl<QLineEdit>(m, "Edit41")->text().isEmpty());
        // Drops what connecting may have reported, so the later check covers the engraving alone.
        messages.clear();
        test::findControl<QLineEdit>(m, "soshin_wait")->setText(QStringLiteral("0"));
        test::findControl<QPushButton>(m, "Button7")->click();
        test::findControl<QPushButton>(m, "Button6")->click();
        // Allows three minutes. A streamer that never started would pass here at once, but the
        // line count below would catch it.
        ASSERT_TRUE(test::waitFor([&] { return !m->session().streamer().running(); }, 180000));
        // The cast is unchecked and relies on the simulator having been selected above.
        auto *simLink = static_cast<SimulatorLink *>(m->session().link());
        EXPECT_EQ(simLink->simulator().linesExecuted(), t.workspace().program().size() + 2); // plus "$$" and "$H"
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(test::findControl<QLabel>(m, "Label4")->text().contains(QStringLiteral("%完了　彫刻時間："))) << test::findControl<QLabel>(m, "Label4")->text().toStdString();

        test::findControl<QPushButton>(m, "Button10")->click();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_TRUE(m->isHidden());
    }
}
