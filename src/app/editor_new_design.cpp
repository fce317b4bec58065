// The editor's new design from a name, kept apart from the editor shell.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/busy_input.h"
#include "app/dialogs.h"
#include "app/editor_window.h"
#include "app/name_panel.h"
#include "app/window_table.h"
#include "document/hanko_error.h"
#include "editor/canvas_widget.h"
#include "shop/shop_endpoint.h"
#include "sources/name_design.h"

namespace hanko::ui {

void EditorWindow::MenuItem1Click()
{
    Panel7->show();
    Panel3->hide();
    Panel11->hide();
}

bool EditorWindow::Button1Click()
{
    // Input is swallowed while the request runs, but a handler reached by
    // code (a timer, another window) must not start a second one inside it.
    if (nameRequestRunning_)
        return false;
    nameRequestRunning_ = true;
    NameRequest r;
    r.sei = Panel7->Edit1->text();
    r.mei = Panel7->Edit2->text();
    r.typeface = Panel7->ComboBox3->currentIndex();
    r.direction = Panel7->ComboBox13->currentIndex();
    r.sizeItem = ComboBox2->currentText();
    try {
        newNameDesign(doc_, r, [this] { return table_.shop.httpBase(); },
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
        fail(this, e.message());
        PaintBox1->update();
        return false;
    }
    nameRequestRunning_ = false;
    Button38->setText(QStringLiteral("白文"));
    showDrawingTools();
    return true;
}

void EditorWindow::showDrawingTools()
{
    Panel3->show();
    Panel11->show();
    Panel7->hide();
    PaintBox1->update();
    selectPen();
    FormResize();
}

} // namespace hanko::ui
