#pragma once
#include "ui_common/task_window.h"

namespace hanko::ui {

// Camera capture for the image import.
class CameraWindow : public TaskWindow {
    Q_OBJECT
public:
    CameraWindow(Workspace &workspace, Navigator &navigator);
};

} // namespace hanko::ui
