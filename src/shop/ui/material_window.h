#pragma once
#include "app/task_window.h"

namespace hanko::ui {

// Material and price selection.
class MaterialWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit MaterialWindow(WindowTable &table);
};

} // namespace hanko::ui
