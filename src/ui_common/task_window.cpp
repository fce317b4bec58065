/*
 * Closing a task window calls the virtual return hook first, then accepts the event.
 */
#include "ui_common/task_window.h"

#include <QCloseEvent>

#include "ui_common/navigator.h"

namespace hanko::ui {

void TaskWindow::returnFromClose() { navigator_.showGuide(this); }

void TaskWindow::closeEvent(QCloseEvent *e)
{
    returnFromClose();
    e->accept();
}

} // namespace hanko::ui
