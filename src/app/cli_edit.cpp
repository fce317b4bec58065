/*
 * Refuses the edit subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runEdit(const QStringList &)
{
    err() << "hanko edit: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
