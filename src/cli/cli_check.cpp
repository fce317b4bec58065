/*
 * Carries out the check subcommand: the arguments become options, settingsFor() yields the
 * settings for the design, checkSeal() examines it, and the findings are printed as text lines or
 * as one JSON object. A stage that fails ends the command early, with 2 for malformed arguments
 * and 1 when the settings or the check fail. Once the check has run, the exit status depends on
 * result.count() alone.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "base/hanko_error.h"
#include "machine/seal_check.h"

namespace hanko::cli {

namespace {

const char *const kCheckUsage =
    "usage: hanko check DESIGN.png [--tool v:ANGLE:TIP|flat:DIAMETER] [--depth-main T] [--compensate]\n"
    "                   [--registered] [--json]\n"
    "Checks a design before it is made: strokes that will not print, strokes the tool cuts away and gaps it\n"
    "cannot open (at the main depth, with or without 工具径補正), a broken frame, strokes touching the frame\n"
    "or off the material, a blank face; --registered adds the 実印 rules (the impression between an 8 mm\n"
    "and a 25 mm square, a frame) and a reminder of what cannot be checked.\n"
    "Prints one finding a line (kind, place in mm from the centre and design pixels, what is wrong and what\n"
    "to do), --json as one JSON object. Exit status: 0 nothing found (reminders aside), 1 findings,\n"
    "2 a malformed command.\n";

} // namespace

int runCheck(const QStringList &args)
{
    EngravingOptions engraving;
    SealCheckOptions options;
    QString design;
    bool json = false;
    ArgumentParser parser;
    parser.operand(&design, QStringLiteral("one design file only"))
        .flag({QStringLiteral("--registered")}, &options.registered)
        .flag({QStringLiteral("--json")}, &json);
    addEngravingOptions(parser, engraving, {EngravingOption::Tool, EngravingOption::DepthMain, EngravingOption::Compensate});
    const QString usage = QString::fromUtf8(kCheckUsage);
    // Tests that a status is present, not that it is nonzero: --help gives 0 and must end the
    // command too.
    if (const auto status = readArguments(parser, args, "check", usage))
        return *status;
    // The parser accepts a missing operand, so its absence shows only as a name left empty.
    if (design.isEmpty())
        return usageError("check", usage, QStringLiteral("no design file"));

    SealDocument doc;
    // Must come before checkSeal(): doc starts out empty here, and its design is used only once
    // this call has succeeded.
    const std::optional<NcSettings> settings = engraving.settingsFor("check", design, doc, true);
    if (!settings)
        return 1;
    SealCheckResult result;
    try {
        result = checkSeal(doc.design, *settings, options);
    } catch (const HankoError &e) {
        err() << "hanko check: " << e.message() << '\n';
        return 1;
    }
    // The two tabs leave the middle field empty, as the offer belongs to no single place. The area
    // is rounded to two decimals, 0.456 to 0.46. Only the text output prints this line; the JSON
    // carries just the flag.
    const QString offer = QStringLiteral("offer-compensation\t\t「工具径補正」（--compensate）を入れると削られる線が残ります（彫り残る間は %1 mm²）。")
                              .arg(QString::number(result.compensatedLeftStandingMm2, 'f', 2));
    if (json) {
        QJsonArray findings;
        for (const SealFinding &f : result.findings)
            findings.append(findingJson(f));
        QJsonObject o{{QStringLiteral("design"), design},
                      {QStringLiteral("findings"), findings},
                      {QStringLiteral("count"), result.count()},
                      {QStringLiteral("compensation_saves"), result.compensationSaves}};
        out() << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
    } else {
        for (const SealFinding &f : result.findings)
            out() << findingLine(f) << '\n';
        if (result.compensationSaves)
            out() << offer << '\n';
        // Decided by count(), as the exit status is, and not by whether finding lines were printed
        // above.
        if (result.count() == 0)
            out() << "指摘はありません。\n";
    }
    return result.count() == 0 ? 0 : 1;
}

} // namespace hanko::cli
