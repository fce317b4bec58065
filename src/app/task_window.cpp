/*
 * Shows the window to return to before the closing one goes, so one stays visible.
 */
#include "app/task_window.h"

#include <QCloseEvent>

#include "app/guide_window.h"
#include "app/window_table.h"

namespace hanko::ui {

QWidget *TaskWindow::returnTarget() const { return table_.form_assist; }

void TaskWindow::closeEvent(QCloseEvent *e)
{
    returnTarget()->show();
    e->accept();
}

} // namespace hanko::ui
