#include <QFile>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "base/hanko_error.h"
#include "base/output_file.h"
#include "nc/nc_program.h"

namespace hanko::cli {

namespace {

const char *const kUsage =
    "usage: hanko nc DESIGN.png [-o FILE] [--diameter T] [--angle T] [--mirror] [--depth-main T]\n"
    "                [--depth-contour T] [--feed-main T] [--feed-contour T] [--feed-return T]\n"
    "                [--spindle T] [--reciprocate]\n"
    "Writes the engraving program of a design file as tyokokudata.nc holds it (stdout without -o).\n";

} // namespace

int runNc(const QStringList &args)
{
    EngravingOptions engraving;
    QString design, output;
    ArgumentParser parser;
    parser.operand(&design, QStringLiteral("one design file only")).value({QStringLiteral("-o")}, &output);
    addEngravingOptions(parser, engraving,
                        {EngravingOption::Tool, EngravingOption::Diameter, EngravingOption::Angle, EngravingOption::Mirror,
                         EngravingOption::DepthMain, EngravingOption::DepthContour, EngravingOption::FeedMain,
                         EngravingOption::FeedContour, EngravingOption::FeedReturn, EngravingOption::Spindle,
                         EngravingOption::Reciprocate, EngravingOption::Compensate});
    const QString usage = QString::fromUtf8(kUsage);
    if (const auto status = readArguments(parser, args, "nc", usage))
        return *status;
    if (design.isEmpty())
        return usageError("nc", usage, QStringLiteral("no design file"));

    SealDocument doc;
    // The tool only shapes the program when compensating.
    const std::optional<NcSettings> settings = engraving.settingsFor("nc", design, doc, engraving.nc.compensate);
    if (!settings)
        return 1;
    try {
        const QStringList program = buildNcProgram(doc.design, *settings);
        if (output.isEmpty()) {
            out().flush();
            QString error;
            if (!writeOutputBytes(QStringLiteral("-"), ncFileBytes(program), &error)) {
                err() << "hanko nc: 標準出力に書き込めません: " << error << '\n';
                return 1;
            }
        } else {
            out().flush();
            writeNcFile(program, output);
        }
    } catch (const HankoError &e) {
        err() << "hanko nc: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
