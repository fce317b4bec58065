#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "cli/cli_tool.h"
#include "base/hanko_error.h"
#include "machine/program_lines.h"
#include "machine/cut_simulation.h"
#include "document/design_file.h"

namespace hanko::cli {

namespace {

const char *const kUsage =
    "usage: hanko simulate FILE.nc --design DESIGN.png [--tool v:ANGLE:TIP|flat:DIAMETER] [-o PREDICTED.png]\n"
    "                [--relief RELIEF.png] [--diff DIFF.png] [--diameter T] [--angle T] [--mirror]\n"
    "Cuts the program into the design's material with the tool's shape and prints the area cut where the\n"
    "design stands (削りすぎ) and left standing where it is cut (削り残し), in mm², with the largest spots.\n"
    "-o: the predicted impression (as hanko preview writes it); --relief: the carved face; --diff: the\n"
    "difference over the design's impression (blue: cut too much, green: left standing).\n"
    "--diameter, --angle, --mirror: as the program was made with (hanko nc's options).\n";

int usageError(const QString &message)
{
    err() << "hanko simulate: " << message << '\n' << kUsage;
    return 2;
}

} // namespace

int runSimulate(const QStringList &args)
{
    NcSettings settings;
    QString program, design, tool, predicted, relief, diff;
    bool diameterGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            out() << kUsage;
            return 0;
        }
        if (arg == QStringLiteral("--mirror")) {
            settings.mirror = true;
            continue;
        }
        QString *target = arg == QStringLiteral("--design")     ? &design
                          : arg == QStringLiteral("--tool")     ? &tool
                          : arg == QStringLiteral("-o")         ? &predicted
                          : arg == QStringLiteral("--relief")   ? &relief
                          : arg == QStringLiteral("--diff")     ? &diff
                          : arg == QStringLiteral("--diameter") ? &settings.diameter
                          : arg == QStringLiteral("--angle")    ? &settings.angle
                                                                : nullptr;
        if (target) {
            if (i + 1 >= args.size())
                return usageError(arg + QStringLiteral(" needs a value"));
            *target = args[++i];
            diameterGiven = diameterGiven || arg == QStringLiteral("--diameter");
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            return usageError(QStringLiteral("unknown option ") + arg);
        if (!program.isEmpty())
            return usageError(QStringLiteral("one NC file only"));
        program = arg;
    }
    if (program.isEmpty())
        return usageError(QStringLiteral("no NC file"));
    if (design.isEmpty())
        return usageError(QStringLiteral("no design file (--design)"));
    if (!ncItems::angle().contains(settings.angle))
        return usageError(notAnItemMessage(QStringLiteral("--angle"), settings.angle, ncItems::angle()));
    try {
        if (!tool.isEmpty())
            parseTool(tool);
        if (diameterGiven)
            parseDiameter(settings.diameter);
    } catch (const HankoError &e) {
        return usageError(e.message());
    }
    const auto t = toolOf("simulate", tool);
    if (!t)
        return 1;
    settings.tool = *t;

    SealDocument doc;
    if (!readDesignFile("simulate", design, doc))
        return 1;
    if (!diameterGiven)
        settings.diameter = diameterOfSide(doc.design.bitmap.width()).value_or(settings.diameter);
    try {
        const CutSimulation sim = simulateCut(readProgramLines(program), doc.design, settings);
        if (!predicted.isEmpty())
            writeImageAtomically(predictedImpression(sim), predicted);
        if (!relief.isEmpty())
            writeImageAtomically(reliefImage(sim), relief);
        if (!diff.isEmpty())
            writeImageAtomically(differenceImage(sim), diff);
        for (const QString &line : reportLines(sim.report))
            out() << line << '\n';
    } catch (const HankoError &e) {
        err() << "hanko simulate: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
