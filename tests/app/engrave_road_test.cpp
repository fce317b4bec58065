#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QTimer>

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/guide_window.h"
#include "app/nc_settings_panel.h"
#include "app/window_table.h"
#include "machine/simulator_link.h"
#include "machine/ui/machine_window.h"

using namespace hanko;
using namespace hanko::ui;

namespace {
bool waitUntil(const std::function<bool()> &pred, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return pred();
}
} // namespace

// The whole road from the editor's code command to a finished engraving on the simulator.
TEST(EngraveRoad, CodeCommandThenMachineWindowEngravesEveryLine)
{
    QStringList messages;
    Dialogs::message() = [&](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
    {
        WindowTable t;
        t.terminate = [] {};
        t.start();
        t.form_assist->Button11->click();
        SealDocument &doc = t.Form2->document();
        for (int x = 100; x < 150; ++x)
            for (int y = 110; y < 130; ++y)
                rowOf(doc.bmp1, y)[x] = kStroke;
        doc.MyClearner();

        t.Form2->MenuItem23Click();
        t.Form2->Panel26->Button72->click();
        ASSERT_FALSE(t.Form2->Nccode.isEmpty());
        MachineWindow *m = t.FormTyokoku;
        ASSERT_TRUE(m->isVisible());
        EXPECT_TRUE(t.Form2->isHidden());
        EXPECT_EQ(m->inzai_size->text(), QStringLiteral("10"));

        const int sim = m->ComboBox1->findText(QStringLiteral("シミュレータ"));
        ASSERT_GE(sim, 0);
        m->ComboBox1->setItemData(sim, QStringLiteral("sim")); // instant answers
        m->ComboBox1->setCurrentIndex(sim);
        m->session().settleMs = 10;
        m->Button12Click();
        ASSERT_TRUE(waitUntil([&] { return m->session().isOpen() && !m->session().busy(); }, 10000));
        m->Button11Click();
        EXPECT_FALSE(m->Edit41->text().isEmpty());
        messages.clear();
        m->soshin_wait->setText(QStringLiteral("0"));
        m->Button7Click();
        m->Button6Click();
        ASSERT_TRUE(waitUntil([&] { return !m->session().streamer().running(); }, 60000));
        auto *simLink = static_cast<SimulatorLink *>(m->session().link());
        EXPECT_EQ(simLink->simulator().linesExecuted(), t.Form2->Nccode.size() + 2); // plus "$$" and "$H"
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(m->Label4->text().contains(QStringLiteral("%完了　彫刻時間："))) << m->Label4->text().toStdString();

        m->Button10Click();
        EXPECT_TRUE(t.Form2->isVisible());
        EXPECT_TRUE(m->isHidden());
    }
    Dialogs::restoreDefaults();
}
