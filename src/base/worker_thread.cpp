/*
 * Runs one callable at a time on a new QThread, and frees that thread on the context's side before
 * calling the completion callback.
 */
#include "base/worker_thread.h"

#include <QThread>

namespace hanko {

WorkerThread::~WorkerThread()
{
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

bool WorkerThread::start(QObject *context, std::function<void()> work, std::function<void()> whenDone)
{
    if (thread_)
        return false;
    thread_ = QThread::create(std::move(work));
    QObject::connect(thread_, &QThread::finished, context, [this, whenDone = std::move(whenDone)] {
        thread_->wait();
        delete thread_;
        // Cleared before whenDone runs, so whenDone may itself call start().
        thread_ = nullptr;
        whenDone();
    });
    thread_->start();
    return true;
}

} // namespace hanko
