#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "document/hanko_error.h"
#include "machine/line_interpreter.h"
#include "machine/program_lines.h"

namespace hanko::cli {

int runEstimate(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        err() << "usage: hanko estimate FILE.nc\n"
                 "Prints the engraving time of the program in seconds and as the machine window shows it.\n";
        return 2;
    }
    try {
        const double total = estimateProgram(readProgramLines(args.first()));
        out() << totalText(total) << '\n' << estimateText(total) << '\n';
        return 0;
    } catch (const HankoError &e) {
        err() << "hanko estimate: " << e.message() << '\n';
        return 1;
    }
}

} // namespace hanko::cli
