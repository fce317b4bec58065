#pragma once
#include <functional>

class QObject;
class QThread;

namespace hanko {

// One piece of work at a time on a thread of its own; its end is handled on
// the owner's thread, after the worker has finished, so whatever the work
// wrote may be read there without locks.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;
    ~WorkerThread(); // waits for running work

    // Runs work, then whenDone on context's thread. False, and nothing
    // started, while earlier work runs.
    bool start(QObject *context, std::function<void()> work, std::function<void()> whenDone);
    bool busy() const { return thread_ != nullptr; }

private:
    QThread *thread_ = nullptr;
};

} // namespace hanko
