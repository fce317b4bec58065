#include "app/window_table.h"

#include <QApplication>

#include "app/editor_window.h"
#include "app/guide_window.h"
#include "machine/ui/machine_window.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "sources/ui/camera_window.h"
#include "sources/ui/import_window.h"
#include "sources/ui/name_entry_window.h"

namespace hanko::ui {

void setupWindow(QWidget *w, const char *objectName, const QString &caption, int width, int height)
{
    w->setObjectName(QString::fromLatin1(objectName));
    w->setWindowTitle(caption);
    w->resize(width, height);
}

WindowTable::WindowTable() : terminate([] { QApplication::quit(); })
{
    // Every window is top-level and lives to the end; closing one only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    auto keep = [this](auto *w) {
        owned_.emplace_back(w);
        return w;
    };
    form_assist = keep(new GuideWindow(*this));
    Form2 = keep(new EditorWindow(*this));
    Form_camera = keep(new ImportWindow(*this));
    Form_camera0 = keep(new CameraWindow(*this));
    Form_mojiire = keep(new NameEntryWindow(*this));
    Form3 = keep(new OrderBrowserWindow(*this));
    Form_inzaiselect = keep(new MaterialWindow(*this));
    FormTyokoku = keep(new MachineWindow(*this));
}

WindowTable::~WindowTable()
{
    // Later windows may refer to earlier ones: destroy in reverse order.
    while (!owned_.empty())
        owned_.pop_back();
}

void WindowTable::start() { form_assist->show(); }

} // namespace hanko::ui
