#pragma once
#include "ui_common/task_window.h"

namespace hanko::ui {

// Embedded browser for the order page and the cart.
class OrderBrowserWindow : public TaskWindow {
    Q_OBJECT
public:
    OrderBrowserWindow(Workspace &workspace, Navigator &navigator);
};

} // namespace hanko::ui
