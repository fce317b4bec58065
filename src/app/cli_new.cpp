/*
 * Refuses the new subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runNew(const QStringList &)
{
    err() << "hanko new: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
