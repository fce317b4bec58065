#pragma once
#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>

namespace hanko {
class MachineSession;
}

namespace hanko::cli {

// Ctrl-C, SIGTERM and SIGHUP call onStop from the event loop, so that a
// command driving the machine stops the machine, not just itself (a closed
// terminal or a kill must not leave it cutting either). The handlers before
// come back when this goes.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction old_[3]{};
    bool installed_ = false;
};

// A stop's reset goes once the machine has braked to rest: the link must
// stay until then. Runs the event loop while it waits.
void awaitStopReset(MachineSession &session);

} // namespace hanko::cli
