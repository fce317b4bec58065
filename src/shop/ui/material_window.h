#pragma once
#include "ui_common/task_window.h"

namespace hanko::ui {

// Material and price selection.
class MaterialWindow : public TaskWindow {
    Q_OBJECT
public:
    MaterialWindow(Workspace &workspace, Navigator &navigator);
};

} // namespace hanko::ui
