#pragma once
// What the program and the windows module tell each other. The module holds
// every window and is loaded only when hanko starts without a subcommand, so
// that the commands map no widget, printing or camera library.

#define HANKO_WINDOWS_ENTRY "hanko_windows_main"

extern "C" {
// Options of the windows' start.
enum HankoWindowsFlags {
    // End the application as soon as the guide window is on screen (start-up benchmarks).
    HANKO_WINDOWS_EXIT_WHEN_SHOWN = 1,
};
// Runs the desktop application to its end; the process's exit code.
using HankoWindowsMain = int (*)(int argc, char **argv, int flags);
}
