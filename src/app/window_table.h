#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "shop/shop_endpoint.h"

namespace hanko::ui {

class GuideWindow;
class EditorWindow;
class ImportWindow;
class CameraWindow;
class NameEntryWindow;
class OrderBrowserWindow;
class MaterialWindow;
class MachineWindow;

// Owns the eight windows, created once in this order and kept to the end.
class WindowTable {
public:
    WindowTable();
    ~WindowTable();
    WindowTable(const WindowTable &) = delete;
    WindowTable &operator=(const WindowTable &) = delete;

    GuideWindow *form_assist = nullptr;
    EditorWindow *Form2 = nullptr;
    ImportWindow *Form_camera = nullptr;
    CameraWindow *Form_camera0 = nullptr;
    NameEntryWindow *Form_mojiire = nullptr;
    OrderBrowserWindow *Form3 = nullptr;
    MaterialWindow *Form_inzaiselect = nullptr;
    MachineWindow *FormTyokoku = nullptr;

    // The shop the windows talk to (the local shop server unless one is configured).
    ShopEndpoint shop;

    // Shows the main window.
    void start();
    // Ends the program (the event loop); tests replace it.
    std::function<void()> terminate;

private:
    std::vector<std::unique_ptr<QWidget>> owned_;
};

// Show the target, then hide the source: some window is always visible.
inline void handOver(QWidget *from, QWidget *to)
{
    to->show();
    from->hide();
}

// Sets a window's caption, client size and object name.
void setupWindow(QWidget *w, const char *objectName, const QString &caption, int width, int height);

} // namespace hanko::ui
