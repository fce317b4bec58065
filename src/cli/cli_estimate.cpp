#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "document/hanko_error.h"
#include "machine/line_interpreter.h"
#include "machine/program_lines.h"

namespace hanko::cli {

static const char *const kUsage =
    "usage: hanko estimate FILE.nc [--accel MM_PER_S2]\n"
    "Prints the engraving time of the program in seconds and as the machine window shows it.\n"
    "--accel: the machine's acceleration (GRBL's $120..$122; default 500).\n";

int runEstimate(const QStringList &args)
{
    QString file;
    double accel = 500;
    bool bad = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            out() << kUsage;
            return 0;
        }
        if (args[i] == QLatin1String("--accel") && i + 1 < args.size()) {
            bool ok = false;
            accel = args[++i].toDouble(&ok);
            bad = bad || !ok || !(accel > 0) || accel > 1e6;
        } else if (!args[i].startsWith(QLatin1Char('-')) && file.isEmpty()) {
            file = args[i];
        } else {
            bad = true;
        }
    }
    if (bad || file.isEmpty()) {
        err() << kUsage;
        return 2;
    }
    try {
        const double total = estimateProgram(readProgramLines(file), nullptr, {}, false, accel);
        out() << totalText(total) << '\n' << estimateText(total) << '\n';
        return 0;
    } catch (const HankoError &e) {
        err() << "hanko estimate: " << e.message() << '\n';
        return 1;
    }
}

} // namespace hanko::cli
