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

void EditorWindow::showNamePanel()
{
    commitFloatingSelection();
    Panel7->show();
    Panel3->hide();
    Panel11->hide();
    action(QStringLiteral("MenuItem31"))->setChecked(true);
}

void EditorWindow::toggleNamePanel()
{
    if (Panel7->isHidden()) {
        showNamePanel();
        return;
    }
    Panel7->hide();
    Panel3->show();
    Panel11->show();
    action(QStringLiteral("MenuItem31"))->setChecked(false);
}

bool EditorWindow::makeDesignFromName()
{
    // Input is swallowed while the request runs, but a handler reached by
    // code (a timer, another window) must not start a second one inside it.
    if (nameRequestRunning_)
        return false;
    nameRequestRunning_ = true;
    const SealDesign before = doc_.design;
    NameRequest r = Panel7->request();
    r.sizeItem = ComboBox2->currentText();
    try {
        newNameDesign(doc_, r, [this] { return workspace_.shop().httpBase(); },
                      [this](const QByteArray &url) {
                          WebImage got;
                          {
                              BusyInput busy;
                              got = ReadImageFromWeb(url);
                          }
                          if (got.status == WebImage::RequestFailed)
                              fail(this, QStringLiteral("Image not found"));
                          return got;
                      });
    } catch (const HankoError &e) {
        nameRequestRunning_ = false;
        // Whatever came in before the failure is still one step to go back from.
        if (doc_.design.bitmap != before.bitmap)
            recordNewDesign(QStringLiteral("字入れ"), before);
        fail(this, e.message());
        PaintBox1->update();
        return false;
    }
    nameRequestRunning_ = false;
    recordNewDesign(QStringLiteral("字入れ"), before);
    showOfferedStyle(FrameStyle::White);
    showDrawingTools();
    showWholeDesign();
    return true;
}

void EditorWindow::takeNameRequest(const NameRequest &request)
{
    Panel7->setRequest(request);
    // A failed build has shown its own error; there is nothing to rework.
    if (makeDesignFromName())
        inform(this, QStringLiteral("同じ印鑑ができないように、線の位置や線を曲げるなど加工してください。"));
}

void EditorWindow::showDrawingTools()
{
    Panel3->show();
    Panel11->show();
    Panel7->hide();
    action(QStringLiteral("MenuItem31"))->setChecked(false);
    PaintBox1->update();
    selectPen();
    fitToWindow();
}

} // namespace hanko::ui
