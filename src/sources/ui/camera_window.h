#pragma once
#include "app/task_window.h"

namespace hanko::ui {

// Camera capture for the image import.
class CameraWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit CameraWindow(WindowTable &table);
};

} // namespace hanko::ui
