/*
 * Works out how long an NC program takes to run and prints the total in two forms. The program's
 * lines go either to the simple model, which needs a single acceleration, or to the planner, which
 * needs a full ControllerSettings. Both draw on the same two sources, the controller listing and
 * --accel, and --accel wins over the listing. Errors thrown while reading or estimating are
 * printed in one place and end the command with 1.
 */
#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine/program_lines.h"

#include <algorithm>
#include <optional>

namespace hanko::cli {

namespace {
const char *const kEstimateUsage =
    "usage: hanko estimate FILE.nc [--accel MM_PER_S2] [--model simple|planner] [--settings FILE]\n"
    "                      [--laser-mode]\n"
    "Prints the engraving time of the program in seconds and as the machine window shows it.\n"
    "--accel: the machine's acceleration (GRBL's $120..$122; default 500).\n"
    "--model: simple (each move from rest to rest, the default) or planner (the controller's\n"
    "         own motion planning: speed kept through corners, look-ahead, axis limits).\n"
    "--settings: the controller's \"$$\" listing (default: the simulator's settings; the simple\n"
    "            model takes the least of its accelerations).\n"
    "--laser-mode: the planner as in GRBL's laser mode ($32=1, also when the listing says\n"
    "            so): a power change that comes with a motion does not stop it.\n";
} // namespace

int runEstimate(const QStringList &args)
{
    QString file;
    EngravingOptions engraving;
    bool laserMode = false;
    ArgumentParser parser;
    parser.operand(&file).flag({QStringLiteral("--laser-mode")}, &laserMode);
    addEngravingOptions(parser, engraving,
                        {EngravingOption::Acceleration, EngravingOption::Model, EngravingOption::ControllerListing});
    // A mistake shows the usage alone.
    const ArgumentParser::Outcome read = parser.read(args);
    if (read == ArgumentParser::Outcome::Help) {
        out() << kEstimateUsage;
        return 0;
    }
    // A missing file name is treated like a malformed command: the usage goes to stderr with
    // status 2, while --help sends it to stdout with 0.
    if (read == ArgumentParser::Outcome::Fault || file.isEmpty()) {
        err() << kEstimateUsage;
        return 2;
    }
    const std::optional<double> accel = engraving.acceleration;
    try {
        const QStringList lines = readProgramLines(file);
        // Read whichever model is chosen, even when --accel leaves the simple model no use for it.
        const std::optional<ControllerSettings> listed =
            engraving.controllerListing.isEmpty() ? std::nullopt
                                                  : std::optional(ControllerSettings::fromFile(engraving.controllerListing));
        double total;
        if (engraving.model == EstimateModel::Planner) {
            // Built up in layers: the default settings, replaced as a whole by a listing, then the
            // acceleration replaced by --accel.
            ControllerSettings settings = listed.value_or(ControllerSettings{});
            if (accel)
                settings = settings.withAcceleration(*accel);
            // Joined with "or", so the flag can turn laser mode on, but leaving it out does not
            // turn off a mode that the listing has on.
            settings.laserMode = settings.laserMode || laserMode;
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
