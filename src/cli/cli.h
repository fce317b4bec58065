#pragma once
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

namespace hanko::cli {

// A subcommand takes its own arguments (without the program and command
// names) and returns the exit status. Results go to stdout or the named file,
// errors to stderr.
struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
};

const std::vector<Command> &commands();

// Runs "hanko ARGS..." when ARGS name a subcommand, --help or --version;
// returns nullopt when the desktop application should start instead.
std::optional<int> dispatch(int argc, char **argv);

QTextStream &out();
QTextStream &err();

} // namespace hanko::cli
