/*
 * Turns three stop signals into an ordinary callback on the event loop. The handler writes one
 * byte into a socket pair, and the notifier on the other end reads it and calls onStop. The pair
 * is global because a handler gets no context, so only one StopSignals may exist at a time.
 */
#include "cli/cli_stop_signals.h"

#include "machine/machine_session.h"

#include <QEventLoop>
#include <sys/socket.h>
#include <unistd.h>

namespace hanko::cli {

namespace {
int interruptPipe[2] = {-1, -1};
const int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Only a write is safe in a handler: the event loop does the rest.
void onInterrupt(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(interruptPipe[1], &c, 1);
}
} // namespace

StopSignals::StopSignals(std::function<void()> onStop)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, interruptPipe) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [onStop = std::move(onStop)] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(interruptPipe[0], &c, 1);
        onStop();
    });
    // Handlers go in last, once the pair and the notifier are there to take the byte.
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < 3; ++k)
        ::sigaction(kStopSignals[k], &action, &old_[k]);
    installed_ = true;
}

StopSignals::~StopSignals()
{
    if (!installed_)
        return;
    // The old handlers return before the pair closes, so that no late signal writes to a closed
    // descriptor.
    for (int k = 0; k < 3; ++k)
        ::sigaction(kStopSignals[k], &old_[k], nullptr);
    notifier_.reset();
    ::close(interruptPipe[0]);
    ::close(interruptPipe[1]);
    interruptPipe[0] = interruptPipe[1] = -1;
}

void awaitStopReset(MachineSession &session)
{
    Streamer &streamer = session.streamer();
    if (!streamer.stopping())
        return;
    QEventLoop settle;
    QObject::connect(&streamer, &Streamer::resetSent, &settle, &QEventLoop::quit);
    // A link that closes can send no reset, so it ends the wait too.
    QObject::connect(&session, &MachineSession::linkClosed, &settle, &QEventLoop::quit);
    if (streamer.stopping())
        settle.exec();
}

} // namespace hanko::cli
