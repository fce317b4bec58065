#include <QFile>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "cli/cli_tool.h"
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

struct ItemOption {
    const char *name;
    QString NcSettings::*field;
    const QStringList &(*items)();
};

const ItemOption kItemOptions[] = {
    {"--angle", &NcSettings::angle, ncItems::angle},
    {"--depth-main", &NcSettings::depthMain, ncItems::depthMain},
    {"--depth-contour", &NcSettings::depthContour, ncItems::depthContour},
    {"--feed-main", &NcSettings::feedMain, ncItems::feedMain},
    {"--feed-contour", &NcSettings::feedContour, ncItems::feedContour},
    {"--feed-return", &NcSettings::feedReturn, ncItems::feedReturn},
    {"--spindle", &NcSettings::spindle, ncItems::spindle},
};

int usageError(const QString &message)
{
    err() << "hanko nc: " << message << '\n' << kUsage;
    return 2;
}

} // namespace

int runNc(const QStringList &args)
{
    NcSettings settings;
    QString design, output, tool;
    bool diameterGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString arg = args[i], value;
        bool hasValue = false;
        if (arg.startsWith(QStringLiteral("--")) && arg.contains(QLatin1Char('='))) {
            value = arg.section(QLatin1Char('='), 1);
            arg = arg.section(QLatin1Char('='), 0, 0);
            hasValue = true;
        }
        auto takeValue = [&]() -> bool {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            out() << kUsage;
            return 0;
        }
        if (arg == QStringLiteral("--mirror") || arg == QStringLiteral("--reciprocate")
            || arg == QStringLiteral("--compensate")) {
            if (hasValue)
                return usageError(arg + QStringLiteral(" takes no value"));
            (arg == QStringLiteral("--mirror")        ? settings.mirror
             : arg == QStringLiteral("--reciprocate") ? settings.reciprocate
                                                      : settings.compensate) = true;
            continue;
        }
        if (arg == QStringLiteral("-o") || arg == QStringLiteral("--diameter") || arg == QStringLiteral("--tool")) {
            if (!takeValue())
                return usageError(arg + QStringLiteral(" needs a value"));
            (arg == QStringLiteral("-o") ? output : arg == QStringLiteral("--tool") ? tool : settings.diameter) = value;
            diameterGiven = diameterGiven || arg == QStringLiteral("--diameter");
            continue;
        }
        const ItemOption *option = nullptr;
        for (const ItemOption &o : kItemOptions)
            if (arg == QLatin1String(o.name))
                option = &o;
        if (option) {
            if (!takeValue())
                return usageError(arg + QStringLiteral(" needs a value"));
            if (!option->items().contains(value))
                return usageError(QStringLiteral("%1: \"%2\" is not allowed; allowed: %3")
                                      .arg(arg, value, option->items().join(QStringLiteral(", "))));
            settings.*(option->field) = value;
            continue;
        }
        if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
            return usageError(QStringLiteral("unknown option ") + arg);
        if (!design.isEmpty())
            return usageError(QStringLiteral("one design file only"));
        design = arg;
    }
    if (design.isEmpty())
        return usageError(QStringLiteral("no design file"));
    if (!tool.isEmpty()) {
        try {
            parseTool(tool);
        } catch (const HankoError &e) {
            return usageError(QStringLiteral("--tool: ") + e.message());
        }
    }
    // The tool only shapes the program when compensating.
    if (settings.compensate) {
        const auto t = toolOf("nc", tool);
        if (!t)
            return 1;
        settings.tool = *t;
    }
    if (diameterGiven) {
        try {
            parseDiameter(settings.diameter);
        } catch (const HankoError &e) {
            return usageError(QStringLiteral("--diameter: ") + e.message());
        }
    }

    SealDocument doc;
    if (!readDesignFile("nc", design, doc))
        return 1;
    // Without --diameter the design is engraved at its material's size.
    if (!diameterGiven)
        settings.diameter = diameterOfSide(doc.design.bitmap.width()).value_or(settings.diameter);
    try {
        const QStringList program = buildNcProgram(doc.design, settings);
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
