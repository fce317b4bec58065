#pragma once
#include "ui_common/task_window.h"

namespace hanko::ui {

// Image import: turns a picture into a two-colour design.
class ImportWindow : public TaskWindow {
    Q_OBJECT
public:
    ImportWindow(Workspace &workspace, Navigator &navigator);
};

} // namespace hanko::ui
