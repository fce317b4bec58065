#pragma once
#include "app/task_window.h"

namespace hanko::ui {

// Embedded browser for the order page and the cart.
class OrderBrowserWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit OrderBrowserWindow(WindowTable &table);
};

} // namespace hanko::ui
