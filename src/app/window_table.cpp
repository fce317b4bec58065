#include "app/window_table.h"

#include <QApplication>

#include "app/guide_window.h"
#include "editor/editor_window.h"
#include "machine/ui/machine_window.h"
#include "shop/ui/material_window.h"
#include "shop/ui/order_browser_window.h"
#include "sources/ui/camera_window.h"
#include "sources/ui/import_window.h"
#include "sources/ui/name_entry_window.h"
#include "ui_common/dialogs.h"

namespace hanko::ui {

namespace {
// Show the target, then hide the source: some window is always visible.
void handOver(QWidget *from, QWidget *to)
{
    to->show();
    if (from && from != to)
        from->hide();
}
} // namespace

// Ends the event loop without closing the windows again: the guide's close has
// done the clean-up, and "終了" skips it on purpose.
WindowTable::WindowTable() : terminate([] { QCoreApplication::exit(0); })
{
    // Every window is top-level and lives to the end; closing one only hides it.
    QApplication::setQuitOnLastWindowClosed(false);
    auto keep = [this](auto *w) {
        owned_.emplace_back(w);
        return w;
    };
    guide_ = keep(new GuideWindow(workspace_, *this));
    editor_ = keep(new EditorWindow(workspace_, *this));
    import_ = keep(new ImportWindow(workspace_, *this));
    camera_ = keep(new CameraWindow(workspace_, *this));
    nameEntry_ = keep(new NameEntryWindow(workspace_, *this));
    orderBrowser_ = keep(new OrderBrowserWindow(workspace_, *this));
    material_ = keep(new MaterialWindow(workspace_, *this));
    machine_ = keep(new MachineWindow(workspace_, *this));
    if (const auto problem = workspace_.loadStartupDesign())
        warn(editor_, *problem);
}

WindowTable::~WindowTable()
{
    // Later windows may refer to earlier ones: destroy in reverse order.
    while (!owned_.empty())
        owned_.pop_back();
}

void WindowTable::start() { guide_->show(); }

void WindowTable::showGuide(QWidget *from) { handOver(from, guide_); }
void WindowTable::showEditor(QWidget *from) { handOver(from, editor_); }

void WindowTable::showEditorForEditing(QWidget *from)
{
    handOver(from, editor_);
    editor_->activateWindow();
    editor_->showWholeDesign();
}

void WindowTable::showEditorWithName(QWidget *from, const NameRequest &request)
{
    handOver(from, editor_);
    editor_->takeNameRequest(request);
}

void WindowTable::showMachine(QWidget *from, const QString &diameter)
{
    handOver(from, machine_);
    machine_->setViewDiameter(diameter);
}

void WindowTable::showNameEntry(QWidget *from) { handOver(from, nameEntry_); }
void WindowTable::showImport(QWidget *from)
{
    handOver(from, import_);
    import_->openPicture();
}

void WindowTable::showImportWithPicture(QWidget *from, const QImage &picture)
{
    import_->takePicture(picture);
    handOver(from, import_);
}
void WindowTable::showCamera(QWidget *from) { handOver(from, camera_); }
void WindowTable::showMaterial(QWidget *from) { handOver(from, material_); }
void WindowTable::showOrderBrowser(QWidget *from) { handOver(from, orderBrowser_); }

void WindowTable::showEditorForOrder(QWidget *from)
{
    handOver(from, editor_);
    editor_->enterOrderMode();
}

void WindowTable::showOrderPage(QWidget *from, const QString &pagePath)
{
    orderBrowser_->showOrderPage(pagePath);
    handOver(from, orderBrowser_);
}

void WindowTable::showCart(QWidget *from)
{
    orderBrowser_->showCart();
    handOver(from, orderBrowser_);
}

void WindowTable::quit() { terminate(); }

} // namespace hanko::ui
