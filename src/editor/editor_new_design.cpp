// The editor's new design from a name, kept apart from the editor shell.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "base/hanko_error.h"
#include "editor/canvas_widget.h"
#include "editor/editor_window.h"
#include "editor/name_panel.h"
#include "shop/shop_endpoint.h"
#include "sources/name_design.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

void EditorWindow::setNamePanelOpen(bool open)
{
    namePanelOpen_ = open;
    namePanel_->setVisible(open);
}

void EditorWindow::showNamePanel()
{
    commitFloatingSelection();
    setNamePanelOpen(true);
    toolRow_->hide();
    bottomBar_->hide();
    namePanelAction_->setChecked(true);
}

void EditorWindow::toggleNamePanel()
{
    if (!namePanelOpen_) {
        showNamePanel();
        return;
    }
    setNamePanelOpen(false);
    toolRow_->show();
    bottomBar_->show();
    namePanelAction_->setChecked(false);
}

bool EditorWindow::makeDesignFromName()
{
    // Input is swallowed while the request runs, but a handler reached by
    // code (a timer, another window) must not start a second one inside it.
    if (nameRequestRunning_)
        return false;
    nameRequestRunning_ = true;
    const SealDesign before = doc_.design;
    NameRequest r = namePanel_->request();
    r.sizeItem = materialList_->currentText();
    QString failure;
    NameDesignOutcome outcome;
    try {
        outcome = newNameDesign(doc_, r, [this] { return workspace_.shop().httpBase(); },
                                [&failure](const QByteArray &url) {
                                    WebImage got;
                                    {
                                        BusyInput busy;
                                        got = ReadImageFromWeb(url);
                                    }
                                    failure = got.detail;
                                    return got;
                                });
    } catch (const HankoError &e) {
        nameRequestRunning_ = false;
        // Whatever came in before the failure is still one step to go back from.
        if (doc_.design.bitmap != before.bitmap)
            recordNewDesign(QStringLiteral("字入れ"), before);
        fail(this, e.message());
        canvas_->update();
        return false;
    }
    nameRequestRunning_ = false;
    // Nothing came: the design stays as it was, and only the reason is said.
    if (outcome == NameDesignOutcome::Cancelled) {
        inform(this, failure);
        return false;
    }
    if (outcome == NameDesignOutcome::ImageNotFound) {
        fail(this, QStringLiteral("ショップから印影を受け取れませんでした。図案はそのままです。\n") + failure);
        return false;
    }
    recordNewDesign(QStringLiteral("字入れ"), before);
    showOfferedStyle(FrameStyle::White);
    showDrawingTools();
    showWholeDesign();
    return true;
}

void EditorWindow::takeNameRequest(const NameRequest &request)
{
    namePanel_->setRequest(request);
    // A failed build has shown its own error; there is nothing to rework.
    if (makeDesignFromName())
        inform(this, QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。"));
}

void EditorWindow::showDrawingTools()
{
    toolRow_->show();
    bottomBar_->show();
    setNamePanelOpen(false);
    namePanelAction_->setChecked(false);
    canvas_->update();
    selectPen();
    fitToWindow();
}

} // namespace hanko::ui
