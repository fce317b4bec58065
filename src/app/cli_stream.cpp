/*
 * Refuses the stream subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runStream(const QStringList &)
{
    err() << "hanko stream: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
