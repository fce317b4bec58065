/*
 * Runs a function on a new thread while a local event loop keeps the caller's windows alive, until
 * the work finishes or the wait is cancelled.
 */
#include "ui_common/background_work.h"

#include <QEventLoop>
#include <QThread>

#include "net/http_fetch.h"
#include "ui_common/busy_input.h"

namespace hanko::ui {

bool waitBeside(std::function<void()> work, const QString &waitingFor)
{
    BusyInput busy(waitingFor);
    QEventLoop loop;
    QThread *thread = QThread::create(std::move(work));
    // The thread outlives a cancelled wait and ends itself.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With the loop as context, this runs in the waiting thread and is dropped once the loop is
    // gone, so work that ends after a cancelled wait touches nothing here.
    QObject::connect(thread, &QThread::finished, &loop, [&loop] { loop.exit(0); });
    if (WaitCancel *cancel = WaitCancel::current())
        QObject::connect(cancel, &WaitCancel::cancelled, &loop, [&loop] { loop.exit(1); });
    thread->start();
    return loop.exec() == 0;
}

} // namespace hanko::ui
