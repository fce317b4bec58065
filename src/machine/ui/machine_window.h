#pragma once
#include "app/task_window.h"

class QLineEdit;

namespace hanko::ui {

// The engraving machine link.
class MachineWindow : public TaskWindow {
    Q_OBJECT
public:
    explicit MachineWindow(WindowTable &table);

    QLineEdit *inzai_size = nullptr; // material diameter in mm, written by the editor's code command

protected:
    QWidget *returnTarget() const override;
};

} // namespace hanko::ui
