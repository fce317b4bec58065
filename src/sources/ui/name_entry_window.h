#pragma once
#include "app/task_window.h"

namespace hanko::ui {

// Name entry for the name-to-seal service.
class NameEntryWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit NameEntryWindow(WindowTable &table);
};

} // namespace hanko::ui
