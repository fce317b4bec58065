/*
 * Refuses the shop-server subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runShopServer(const QStringList &)
{
    err() << "hanko shop-server: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
