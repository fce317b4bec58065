/*
 * Refuses the preview subcommand: prints a notice, ignores arguments, returns 2.
 */
#include "app/cli.h"
#include "app/cli_commands.h"

namespace hanko::cli {

int runPreview(const QStringList &)
{
    err() << "hanko preview: not available in this version\n";
    return 2;
}

} // namespace hanko::cli
