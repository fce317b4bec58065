/*
 * Runs the cut simulation from the editor window and reads its result back from the dialog. The
 * fixture draws a bar too thin for the default tool, so the overcut figure is above zero without
 * compensation and exactly zero with it. The tool travels from the panel's controls through its
 * settings into the simulation, and from there into the workspace settings as text. The simulation
 * runs on after the call that starts it, so the tests wait for the figures before they read them.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "machine/machine_test_util.h"
#include "nc/nc_program.h"
#include "test_support.h"
#include "ui_common/cut_simulation_dialog.h"
#include "ui_support.h"
#include "workspace/workspace.h"

using namespace hanko;
using namespace hanko::ui;

namespace {

class CutSimulationWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Messages are collected instead of shown, so a test can check that none came up.
        Dialogs::message() = [this](QWidget *, QMessageBox::Icon, const QString &text) { messages << text; };
        workspace = std::make_unique<Workspace>();
        editor = std::make_unique<EditorWindow>(*workspace, navigator);
        workspace->loadStartupDesign();
        // A framed design with a bar 0.15 mm wide, which the default V-bit eats.
        SealDocument &doc = workspace->document();
        // Columns 120 to 122 are three cells for 0.15 mm, so a cell is 0.05 mm wide.
        for (int x = 120; x < 123; ++x)
            for (int y = 80; y < 200; ++y)
                doc.design.strokes.at(x, y) = 1;
        // The strokes were written straight into the plane, so the bitmap has to be rendered
        // before the workspace is told of the edit.
        doc.design.render();
        workspace->designEdited();
        panel = test::findControl<NcSettingsPanel>(editor.get(), "Panel26");
    }
    void TearDown() override
    {
        // The editor was built on a reference to the workspace and has to go first.
        editor.reset();
        workspace.reset();
    }

    // Looked up anew on each call; null until a simulation has been started from this editor.
    CutSimulationDialog *dialog() const { return editor->findChild<CutSimulationDialog *>(); }

    std::unique_ptr<Workspace> workspace;
    test::RecordingNavigator navigator;
    std::unique_ptr<EditorWindow> editor;
    NcSettingsPanel *panel = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(CutSimulationWindow, ToolControlsGiveTheToolAndTheCompensation)
{
    EXPECT_EQ(panel->settings().tool, CuttingTool{});
    EXPECT_FALSE(panel->settings().compensate);
    EXPECT_EQ(test::findControl<QCheckBox>(panel, "CompensateBox")->text(), QStringLiteral("工具径補正"));
    // Entry 1 is the flat cutter, entry 0 the V-bit. A flat cutter has no point angle, so the
    // angle box must go grey.
    test::findControl<QComboBox>(panel, "ToolKindBox")->setCurrentIndex(1);
    EXPECT_FALSE(test::findControl<QDoubleSpinBox>(panel, "ToolAngleBox")->isEnabled());
    test::findControl<QDoubleSpinBox>(panel, "ToolWidthBox")->setValue(0.25);
    test::findControl<QCheckBox>(panel, "CompensateBox")->setChecked(true);
    const NcSettings s = panel->settings();
    EXPECT_EQ(s.tool.kind, CutterKind::Flat);
    EXPECT_DOUBLE_EQ(s.tool.width, 0.25);
    EXPECT_TRUE(s.compensate);
}

TEST_F(CutSimulationWindow, ShowsTheThreePicturesAndTheFiguresWithoutBlockingTheWindow)
{
    editor->show();
    // The engraving page of the drawer offers it, as does the engraving menu.
    QPushButton *button = editor->drawer()->button(QStringLiteral("Button75"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("切削シミュレーション"));
    button->click();
    CutSimulationDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    // The click returned while the simulation runs on.
    EXPECT_TRUE(d->isVisible());
    // A fast machine may have finished already, so the waiting text is checked only while the run
    // lasts.
    if (d->running()) {
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("simulationFigures"))->text(), QStringLiteral("計算中…"));
    }
    ASSERT_TRUE(test::waitFor([&] { return !d->figures().isEmpty(); }, 60000));
    for (const char *name : {"reliefPicture", "predictedPicture", "differencePicture"})
        EXPECT_FALSE(d->findChild<QLabel *>(QString::fromLatin1(name))->pixmap().isNull()) << name;
    EXPECT_TRUE(d->figures().front().startsWith(QStringLiteral("削りすぎ ")));
    // The uncompensated V-bit cuts into the thin bar, so the overcut must not round to zero.
    EXPECT_NE(d->figures().front(), QStringLiteral("削りすぎ 0.000 mm²"));
    EXPECT_TRUE(messages.isEmpty());
    // The tool is kept for the next start.
    EXPECT_EQ(workspace->settings().value(setting::tool), QStringLiteral("v:30:0.1"));

    // With compensation from the panel the bar stands.
    test::findControl<QCheckBox>(panel, "CompensateBox")->setChecked(true);
    // The same dialog pointer is used below: a second start must reuse the open dialog.
    editor->action(QStringLiteral("actionCutSimulation"))->trigger();
    // Figures of the first run may still be there, so the wait also asks that no run is in
    // progress.
    ASSERT_TRUE(test::waitFor([&] { return !d->running() && !d->figures().isEmpty(); }, 60000));
    EXPECT_EQ(d->figures().front(), QStringLiteral("削りすぎ 0.000 mm²"));
}

TEST_F(CutSimulationWindow, TheSettingsPanelStartsItWithItsTool)
{
    editor->show();
    editor->showSettingsForMachine();
    test::findControl<QCheckBox>(panel, "CompensateBox")->setChecked(true);
    test::findControl<QPushButton>(panel, "SimulateButton")->click();
    CutSimulationDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return !d->running() && !d->figures().isEmpty(); }, 60000));
    EXPECT_EQ(d->figures().front(), QStringLiteral("削りすぎ 0.000 mm²"));
    // Starting the simulation must leave the settings panel open.
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(CutSimulationWindow, TheStoredToolIsShownAndTheToolUsedIsKept)
{
    workspace->settings().setValue(setting::tool, QStringLiteral("flat:0.2"));
    EditorWindow second(*workspace, navigator);
    auto *secondPanel = test::findControl<NcSettingsPanel>(&second, "Panel26");
    // The stored text for a flat cutter carries no angle, and the tool then holds 30. After the
    // change back to a V-bit below, the same 30 appears in the saved text.
    EXPECT_EQ(secondPanel->settings().tool, (CuttingTool{CutterKind::Flat, 30, 0.2}));
    test::findControl<QComboBox>(secondPanel, "ToolKindBox")->setCurrentIndex(0);
    test::findControl<QDoubleSpinBox>(secondPanel, "ToolWidthBox")->setValue(0.05);
    second.showCutSimulation();
    // The dialog belongs to the second window, so the fixture's dialog() would not find it. It is
    // looked up on each poll because it may not exist yet.
    ASSERT_TRUE(test::waitFor([&] { auto *d = second.findChild<CutSimulationDialog *>(); return d && !d->figures().isEmpty(); }, 60000));
    EXPECT_EQ(workspace->settings().value(setting::tool), QStringLiteral("v:30:0.05"));
}
