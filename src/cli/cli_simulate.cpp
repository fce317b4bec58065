#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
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

} // namespace

int runSimulate(const QStringList &args)
{
    EngravingOptions engraving;
    QString program, design, predicted, relief, diff;
    ArgumentParser parser;
    parser.operand(&program, QStringLiteral("one NC file only"))
        .value({QStringLiteral("--design")}, &design)
        .value({QStringLiteral("-o")}, &predicted)
        .value({QStringLiteral("--relief")}, &relief)
        .value({QStringLiteral("--diff")}, &diff);
    addEngravingOptions(parser, engraving,
                        {EngravingOption::Tool, EngravingOption::Diameter, EngravingOption::Angle, EngravingOption::Mirror});
    const QString usage = QString::fromUtf8(kUsage);
    if (const auto status = readArguments(parser, args, "simulate", usage))
        return *status;
    if (program.isEmpty())
        return usageError("simulate", usage, QStringLiteral("no NC file"));
    if (design.isEmpty())
        return usageError("simulate", usage, QStringLiteral("no design file (--design)"));

    SealDocument doc;
    const std::optional<NcSettings> settings = engraving.settingsFor("simulate", design, doc, true);
    if (!settings)
        return 1;
    try {
        const CutSimulation sim = simulateCut(readProgramLines(program), doc.design, *settings);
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
