// The editor's engraving commands: the settings panel, the NC program and
// its files, and the impression preview.
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "base/hanko_error.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "ui_common/cut_simulation_dialog.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

// The menu item writes no file itself. It opens the settings panel with the ToFile purpose, and
// makeProgram does the work once the panel asks for it.
void EditorWindow::buildNcControls(QMenu *fileMenu)
{
    saveProgramAction_ = addAction(fileMenu, EditorCommand::SaveProgram, QStringLiteral("NcCode保存"), &EditorWindow::showSettingsForSaving);
}

void EditorWindow::buildEngravingMenu()
{
    QMenu *engrave = topMenu(QStringLiteral("彫刻"));
    previewFittedAction_ = addAction(engrave, EditorCommand::Preview, QStringLiteral("プレビュー"), &EditorWindow::togglePreviewFitted);
    previewFittedAction_->setCheckable(true);
    engraveAction_ = addAction(engrave, EditorCommand::Engrave, QStringLiteral("彫刻"), &EditorWindow::showSettingsForMachine);
    addAction(engrave, EditorCommand::CutSimulation, QStringLiteral("切削シミュレーション"), &EditorWindow::showCutSimulation);
}

// Fills the settings panel from the stored settings and lets the panel's simulate request run the
// same slot as the menu item. The tool and the contour tool are read in separate try blocks, so
// one unreadable value does not keep the other from being restored.
void EditorWindow::connectCutSimulation()
{
    // The tool is the machine's, kept from one run of the program to the next.
    try {
        ncSettingsPanel_->setTool(parseTool(workspace_.settings().value(setting::tool)));
    } catch (const HankoError &) {
        // A hand-edited value that is not a tool: the default stands until the next save.
    }
    // Only the exact text "laser" chooses the laser. A missing or different value means the
    // spindle, which fits the two words makeProgram stores.
    ncSettingsPanel_->setLaserChosen(workspace_.settings().value(setting::machineKind) == QLatin1String("laser"));
    ncSettingsPanel_->setLaserBurnText(workspace_.settings().value(setting::laserBurn));
    try {
        const QString contour = workspace_.settings().value(setting::contourTool);
        // An empty text stands for "no contour tool", which is how rememberTools stores nullopt.
        ncSettingsPanel_->setContourTool(contour.isEmpty() ? std::nullopt : std::optional(parseTool(contour)));
    } catch (const HankoError &) {
    }
    connect(ncSettingsPanel_, &NcSettingsPanel::simulateRequested, this, &EditorWindow::showCutSimulation);
}

void EditorWindow::rememberTools(const NcSettings &settings)
{
    workspace_.settings().setValue(setting::tool, toolText(settings.tool));
    workspace_.settings().setValue(setting::contourTool, settings.contourTool ? toolText(*settings.contourTool) : QString());
}

// Returns settings that passed validate, or nothing once the warning has been shown, so a caller
// only has to stop. The floating selection is committed even when the settings turn out to be bad.
std::optional<NcSettings> EditorWindow::checkedPanelSettings()
{
    commitFloatingSelection();
    const NcSettings settings = ncSettingsPanel_->settings();
    try {
        validate(settings);
    } catch (const HankoError &e) {
        warn(this, e.message());
        return std::nullopt;
    }
    return settings;
}

void EditorWindow::showCutSimulation()
{
    const std::optional<NcSettings> settings = checkedPanelSettings();
    if (!settings)
        return;
    rememberTools(*settings);
    // Made on first use and kept for later runs. As a child of this window it is deleted with it.
    if (!simulationDialog_)
        simulationDialog_ = new CutSimulationDialog(this);
    simulationDialog_->simulate(doc_, *settings);
}

void EditorWindow::setSettingsPanelOpen(bool open)
{
    settingsPanelOpen_ = open;
    ncSettingsPanel_->setVisible(open);
}

// Both menu commands share this panel. The purpose sets the caption now, and makeProgram reads it
// later to decide what follows a finished program.
void EditorWindow::showSettings(ProgramPurpose purpose)
{
    commitFloatingSelection();
    programPurpose_ = purpose;
    setSettingsPanelOpen(true);
    ncSettingsPanel_->setMakeCaption(purpose == ProgramPurpose::ForMachine ? NcSettingsPanel::makeCaption()
                                                                  : NcSettingsPanel::saveCaption());
}

void EditorWindow::showSettingsForMachine() { showSettings(ProgramPurpose::ForMachine); }
void EditorWindow::showSettingsForSaving() { showSettings(ProgramPurpose::ToFile); }

void EditorWindow::makeProgram()
{
    const NcSettings settings = ncSettingsPanel_->settings();
    // A bad diameter is reported before anything changes, so the panel stays
    // open with the text to correct.
    try {
        validate(settings);
    } catch (const HankoError &e) {
        warn(this, e.message());
        ncSettingsPanel_->focusDiameter();
        return;
    }
    // No laser settings means a spindle program. The ordinary settings are validated in both
    // cases, because makeLaserProgram takes them too.
    const std::optional<LaserSettings> laser = ncSettingsPanel_->laserSettings();
    if (laser) {
        try {
            validate(*laser);
        } catch (const HankoError &e) {
            warn(this, e.message());
            return;
        }
    }
    // Asked before anything is stored or closed, so declining leaves the panel open as it was.
    if (!confirmSealCheck(false))
        return;
    setSettingsPanelOpen(false);
    rememberTools(settings);
    // Stored before the program is made, so the choices are remembered even when making it fails.
    workspace_.settings().setValue(setting::machineKind, laser ? QStringLiteral("laser") : QStringLiteral("spindle"));
    if (laser)
        workspace_.settings().setValue(setting::laserBurn, ncSettingsPanel_->laserBurnText());
    QString path;
    try {
        path = laser ? workspace_.makeLaserProgram(*laser, settings) : workspace_.makeProgram(settings);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    inform(this, QStringLiteral("NCCode:") + QDir::toNativeSeparators(path));

    // For the machine, control passes to the machine window with the diameter just used. The
    // mounting program below belongs to saving only.
    if (programPurpose_ == ProgramPurpose::ForMachine) {
        navigator_.showMachine(this, settings.diameter);
        return;
    }
    try {
        // An empty result means no path to report. The main program is already written here, so an
        // error affects only the mounting program.
        if (const auto mounting = workspace_.writeMountingProgramOnce())
            inform(this, QStringLiteral("inzaiset:") + QDir::toNativeSeparators(*mounting));
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

// Unlike togglePreview, switching on also returns to the fitted zoom and centres the design.
// Switching off leaves zoom and place alone.
void EditorWindow::togglePreviewFitted()
{
    if (session_.previewShown()) {
        session_.setPreviewShown(false);
    } else {
        session_.setPreviewShown(true);
        selectZoom(0);
        centreCanvas();
    }
    // Two menu items show this one state. Qt flips only the one that was clicked, so both are set
    // from the session.
    previewFittedAction_->setChecked(session_.previewShown());
    previewAction_->setChecked(session_.previewShown());
    canvas_->update();
}

void EditorWindow::togglePreview()
{
    session_.setPreviewShown(!session_.previewShown());
    previewFittedAction_->setChecked(session_.previewShown());
    previewAction_->setChecked(session_.previewShown());
    canvas_->update();
}

void EditorWindow::saveImpression()
{
    commitFloatingSelection();
    saveImageWithDialog(this, workspace_, [this] { return workspace_.impression(); });
}

} // namespace hanko::ui
