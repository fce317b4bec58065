#pragma once
#include <QString>
#include <functional>

namespace hanko::ui {

// Runs work on a thread of its own while the caller waits in a local event
// loop under BusyInput (busy cursor, input held, the wait dialog after a
// second): the windows keep repainting however long the work takes. True once
// the work has finished; false when the wait was cancelled, in which case the
// work still runs to its end, so it must own everything it touches.
bool waitBeside(std::function<void()> work, const QString &waitingFor);

} // namespace hanko::ui
