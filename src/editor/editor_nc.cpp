// The editor's engraving commands: the settings panel, the NC program and
// its files, and the impression preview.
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "document/hanko_error.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "ui_common/design_files.h"
#include "ui_common/dialogs.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

void EditorWindow::buildNcControls(QMenu *fileMenu, QBoxLayout *column)
{
    MenuItem9 = new QAction(QStringLiteral("NcCode保存"), fileMenu);
    MenuItem9->setObjectName(QStringLiteral("MenuItem9"));
    QAction *before = nullptr;
    for (QAction *a : fileMenu->actions())
        if (a->isSeparator())
            before = a;
    fileMenu->insertAction(before, MenuItem9);
    connect(MenuItem9, &QAction::triggered, this, &EditorWindow::showSettingsForSaving);

    QMenu *engrave = menuBar()->addMenu(QStringLiteral("彫刻"));
    MenuItem14 = engrave->addAction(QStringLiteral("プレビュー"), this, &EditorWindow::togglePreviewFitted);
    MenuItem14->setObjectName(QStringLiteral("MenuItem14"));
    MenuItem23 = engrave->addAction(QStringLiteral("彫刻"), this, &EditorWindow::showSettingsForMachine);
    MenuItem23->setObjectName(QStringLiteral("MenuItem23"));
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示"));
    MenuItem32 = view->addAction(QStringLiteral("プレビュー"), this, &EditorWindow::togglePreview);
    MenuItem32->setObjectName(QStringLiteral("MenuItem32"));

    Panel26 = new NcSettingsPanel(column->parentWidget());
    Panel26->hide();
    column->insertWidget(column->indexOf(Panel1), Panel26); // over the canvas, under the tool bars
    connect(Panel26->Button72, &QPushButton::clicked, this, &EditorWindow::makeProgram);
    // The engraving diameter follows the design's material size (the user may
    // still type another): a 15 mm design engraved at 10 would come out 9.3 mm wide.
    auto followMaterial = [this] { Panel26->setMaterialDiameter(workspace_.materialItem()); };
    followMaterial();
    connect(&workspace_, &Workspace::designLoaded, Panel26, followMaterial);
    connect(&workspace_, &Workspace::materialIndexChanged, Panel26, followMaterial);

    PaintBox1->renderPreview = [this] { workspace_.renderImpression(); };
}

void EditorWindow::showSettings(ProgramPurpose purpose)
{
    programPurpose_ = purpose;
    Panel26->show();
    Panel26->Button72->setText(purpose == ProgramPurpose::ForMachine ? NcSettingsPanel::makeCaption()
                                                                      : NcSettingsPanel::saveCaption());
}

void EditorWindow::showSettingsForMachine() { showSettings(ProgramPurpose::ForMachine); }
void EditorWindow::showSettingsForSaving() { showSettings(ProgramPurpose::ToFile); }

void EditorWindow::makeProgram()
{
    const NcSettings settings = Panel26->settings();
    // A bad diameter is reported before anything changes, so the panel stays
    // open with the text to correct.
    try {
        validate(settings);
    } catch (const HankoError &e) {
        warn(this, e.message());
        Panel26->Edit3->setFocus();
        return;
    }
    Panel26->hide();
    QString path;
    try {
        path = workspace_.makeProgram(settings);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    inform(this, QStringLiteral("NCCode:") + QDir::toNativeSeparators(path));

    if (programPurpose_ == ProgramPurpose::ForMachine) {
        navigator_.showMachine(this, settings.diameter);
        return;
    }
    try {
        if (const auto mounting = workspace_.writeMountingProgramOnce())
            inform(this, QStringLiteral("inzaiset:") + QDir::toNativeSeparators(*mounting));
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

void EditorWindow::togglePreviewFitted()
{
    if (doc_.previewmode) {
        doc_.previewmode = false;
    } else {
        doc_.previewmode = true;
        selectZoom(0);
        const double z = zoom_.current();
        PaintBox1->setPosition(QPointF((Panel10->width() - paintBoxWidth_ / z) / 2, 0));
    }
    PaintBox1->update();
}

void EditorWindow::togglePreview()
{
    doc_.previewmode = !doc_.previewmode;
    PaintBox1->update();
}

void EditorWindow::saveImpression()
{
    saveImageWithDialog(this, workspace_, [this] { return workspace_.impression(); });
}

} // namespace hanko::ui
