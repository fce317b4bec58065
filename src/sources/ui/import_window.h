#pragma once
#include "app/task_window.h"

namespace hanko::ui {

// Image import: turns a picture into a two-colour design.
class ImportWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit ImportWindow(WindowTable &table);
};

} // namespace hanko::ui
