/*
 * Refuses the nc subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runNc(const QStringList &)
{
    err() << "hanko nc: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
