#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine/program_lines.h"

#include <algorithm>
#include <optional>

namespace hanko::cli {

namespace {
enum class EstimateModel { Simple, Planner };

const char *const kUsage =
    "usage: hanko estimate FILE.nc [--accel MM_PER_S2] [--model simple|planner] [--settings FILE]\n"
    "Prints the engraving time of the program in seconds and as the machine window shows it.\n"
    "--accel: the machine's acceleration (GRBL's $120..$122; default 500).\n"
    "--model: simple (each move from rest to rest, the default) or planner (the controller's\n"
    "         own motion planning: speed kept through corners, look-ahead, axis limits).\n"
    "--settings: the controller's \"$$\" listing (default: the simulator's settings; the simple\n"
    "            model takes the least of its accelerations).\n";
} // namespace

int runEstimate(const QStringList &args)
{
    QString file, settingsFile;
    std::optional<double> accel;
    EstimateModel model = EstimateModel::Simple;
    bool bad = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            out() << kUsage;
            return 0;
        }
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--accel") && hasValue) {
            bool ok = false;
            accel = args[++i].toDouble(&ok);
            bad = bad || !ok || !(*accel > 0) || *accel > 1e6;
        } else if (args[i] == QLatin1String("--model") && hasValue) {
            const QString m = args[++i];
            if (m == QLatin1String("simple"))
                model = EstimateModel::Simple;
            else if (m == QLatin1String("planner"))
                model = EstimateModel::Planner;
            else
                bad = true;
        } else if (args[i] == QLatin1String("--settings") && hasValue && settingsFile.isEmpty()) {
            settingsFile = args[++i];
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
        const QStringList lines = readProgramLines(file);
        const std::optional<ControllerSettings> listed =
            settingsFile.isEmpty() ? std::nullopt : std::optional(ControllerSettings::fromFile(settingsFile));
        double total;
        if (model == EstimateModel::Planner) {
            ControllerSettings settings = listed.value_or(ControllerSettings{});
            if (accel)
                settings = settings.withAcceleration(*accel);
            estimateProgram(lines); // a line that does not read is refused as the simple model refuses it
            total = plannedTotal(lines, settings);
        } else {
            // The simple model knows one acceleration: the least of the axes'.
            const double a = accel ? *accel
                             : listed ? std::min({listed->acceleration[0], listed->acceleration[1], listed->acceleration[2]})
                                      : 500.0;
            total = estimateProgram(lines, nullptr, {}, false, a);
        }
        out() << totalText(total) << '\n' << estimateText(total) << '\n';
        return 0;
    } catch (const HankoError &e) {
        err() << "hanko estimate: " << e.message() << '\n';
        return 1;
    }
}

} // namespace hanko::cli
