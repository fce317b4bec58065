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

#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/nc_settings_panel.h"
#include "app/window_table.h"
#include "document/hanko_error.h"
#include "editor/canvas_widget.h"
#include "machine/ui/machine_window.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "sources/design_file.h"

namespace hanko::ui {

// Called by buildControls() once PaintBox1 exists and Panel1 is in the column, since both are used
// here.
void EditorWindow::buildNcControls(QMenu *fileMenu, QBoxLayout *column)
{
    MenuItem9 = new QAction(QStringLiteral("NcCode保存"), fileMenu);
    MenuItem9->setObjectName(QStringLiteral("MenuItem9"));
    // The loop keeps the last separator, so the save entry lands just above it. With no separator
    // before stays null and insertAction appends at the end.
    QAction *before = nullptr;
    for (QAction *a : fileMenu->actions())
        if (a->isSeparator())
            before = a;
    fileMenu->insertAction(before, MenuItem9);
    connect(MenuItem9, &QAction::triggered, this, &EditorWindow::MenuItem9Click);

    QMenu *engrave = menuBar()->addMenu(QStringLiteral("彫刻"));
    MenuItem14 = engrave->addAction(QStringLiteral("プレビュー"), this, &EditorWindow::MenuItem14Click);
    MenuItem14->setObjectName(QStringLiteral("MenuItem14"));
    MenuItem23 = engrave->addAction(QStringLiteral("彫刻"), this, &EditorWindow::MenuItem23Click);
    MenuItem23->setObjectName(QStringLiteral("MenuItem23"));
    QMenu *view = menuBar()->addMenu(QStringLiteral("表示"));
    MenuItem32 = view->addAction(QStringLiteral("プレビュー"), this, &EditorWindow::MenuItem32Click);
    MenuItem32->setObjectName(QStringLiteral("MenuItem32"));

    Panel26 = new NcSettingsPanel(column->parentWidget());
    Panel26->hide();
    column->insertWidget(column->indexOf(Panel1), Panel26); // over the canvas, under the tool bars
    connect(Panel26->Button72, &QPushButton::clicked, this, &EditorWindow::Button72Click);

    PaintBox1->renderPreview = [this] { preview(); };
}

// isHidden() reports an explicit hide, so the answer does not depend on whether the editor window
// itself is on screen.
void EditorWindow::preview() { hanko::preview(doc_, !Panel4->isHidden()); }

// The caption put on Button72 is also the mode: Button72Click() reads it back to choose between
// engraving and saving. MenuItem9Click() sets the other one.
void EditorWindow::MenuItem23Click()
{
    Panel26->show();
    Panel26->Button72->setText(NcSettingsPanel::makeCaption());
}

void EditorWindow::MenuItem9Click()
{
    Panel26->show();
    Panel26->Button72->setText(NcSettingsPanel::saveCaption());
}

// Checks the settings, builds and writes the NC program, then follows the button's caption:
// engraving hands over to FormTyokoku with the diameter filled in, saving goes on to the mounting
// program.
void EditorWindow::Button72Click()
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
    // Hidden once the settings are valid, so a failure while building or writing leaves the panel
    // closed.
    Panel26->hide();
    const QDir folder(dataDir());
    const QString path = folder.filePath(ncProgramFileName());
    try {
        Nccode = buildNcProgram(doc_, settings);
        writeNcFile(Nccode, path);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    inform(this, QStringLiteral("NCCode:") + QDir::toNativeSeparators(path));

    if (Panel26->Button72->text() != NcSettingsPanel::saveCaption()) {
        handOver(this, table_.FormTyokoku);
        table_.FormTyokoku->inzai_size->setText(settings.diameter);
        return;
    }
    // An existing mounting file is left untouched; it is written just when the folder has none.
    const QString mounting = folder.filePath(mountingFileName());
    if (QFileInfo::exists(mounting))
        return;
    // From here Nccode holds the mounting program, no longer the engraving program written above.
    Nccode = inzaisetProgram();
    try {
        writeNcFile(Nccode, mounting);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    inform(this, QStringLiteral("inzaiset:") + QDir::toNativeSeparators(mounting));
}

// Turning the preview on also goes back to the fit zoom and places the canvas; turning it off
// leaves both alone. The position is set last because selectZoom() may move the canvas itself.
void EditorWindow::MenuItem14Click()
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

// Flips the same flag as MenuItem14Click() but keeps the current zoom and position.
void EditorWindow::MenuItem32Click()
{
    doc_.previewmode = !doc_.previewmode;
    PaintBox1->update();
}

// The impression is rendered inside the callback, so cancelling the dialog costs no rendering, and
// the image is taken after preview() has brought it up to date.
void EditorWindow::Button51Click()
{
    saveImageWithDialog([this] {
        preview();
        return impressionImage(doc_);
    });
}

} // namespace hanko::ui
