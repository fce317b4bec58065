/*
 * Turns the engraving options shared by several commands into settings. addEngravingOptions
 * registers on a parser the options a command asks for, with callbacks that check a value and
 * store it in an EngravingOptions. After parsing, settingsFor copies what was stored, settles the
 * tool and the diameter and loads the design. The callbacks refer to the EngravingOptions
 * directly, so it has to live at least until the parser has read the arguments.
 */
#include "cli/cli_engraving.h"

#include <algorithm>

#include "cli/cli.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "base/settings_store.h"

namespace hanko::cli {

namespace {

// The options whose value is one of a panel list's items.
struct ItemOption {
    EngravingOption option;
    const char *name;
    // A pointer to member, so that one loop can write a different NcSettings field for each row of
    // the table.
    QString NcSettings::*field;
    // A function and not a list, so the items are fetched when a value is checked and not while
    // the table is initialised.
    const QStringList &(*items)();
};

// A row has an effect only for commands that name its option in `which`. A new list option needs a
// row here and an EngravingOption of its own.
const ItemOption kItemOptions[] = {
    {EngravingOption::Angle, "--angle", &NcSettings::angle, ncItems::angle},
    {EngravingOption::DepthMain, "--depth-main", &NcSettings::depthMain, ncItems::depthMain},
    {EngravingOption::DepthContour, "--depth-contour", &NcSettings::depthContour, ncItems::depthContour},
    {EngravingOption::FeedMain, "--feed-main", &NcSettings::feedMain, ncItems::feedMain},
    {EngravingOption::FeedContour, "--feed-contour", &NcSettings::feedContour, ncItems::feedContour},
    {EngravingOption::FeedReturn, "--feed-return", &NcSettings::feedReturn, ncItems::feedReturn},
    {EngravingOption::Spindle, "--spindle", &NcSettings::spindle, ncItems::spindle},
};

const struct {
    EngravingOption option;
    const char *name;
    bool NcSettings::*field;
} kFlagOptions[] = {
    {EngravingOption::Mirror, "--mirror", &NcSettings::mirror},
    {EngravingOption::Reciprocate, "--reciprocate", &NcSettings::reciprocate},
    {EngravingOption::Compensate, "--compensate", &NcSettings::compensate},
};

} // namespace

std::optional<NcSettings> EngravingOptions::settingsFor(const char *command, const QString &path, SealDocument &doc,
                                                        bool withTool) const
{
    NcSettings settings = nc;
    if (withTool) {
        // The store is consulted only when --tool is empty. The message names the source of the
        // refused text, nc/tool or --tool, so the user knows which one to correct.
        try {
            settings.tool = parseTool(tool.isEmpty() ? SettingsStore().value(setting::tool) : tool);
        } catch (const HankoError &e) {
            err() << "hanko " << command << ": " << (tool.isEmpty() ? QStringLiteral("nc/tool: ") : QStringLiteral("--tool: "))
                  << e.message() << '\n';
            return std::nullopt;
        }
    }
    // Comes after the tool, so a bad tool is reported before the file is opened, and before the
    // diameter, which is taken from the width of the bitmap loaded here. A width that
    // diameterOfSide has no answer for keeps the diameter already in settings.
    if (!readDesignFile(command, path, doc))
        return std::nullopt;
    // Without --diameter the design is engraved at its material's size.
    if (!diameterGiven)
        settings.diameter = diameterOfSide(doc.design.bitmap.width()).value_or(settings.diameter);
    return settings;
}

void addEngravingOptions(ArgumentParser &parser, EngravingOptions &options, std::initializer_list<EngravingOption> which)
{
    auto takes = [&](EngravingOption o) { return std::find(which.begin(), which.end(), o) != which.end(); };
    for (const ItemOption &item : kItemOptions) {
        if (!takes(item.option))
            continue;
        // The callback holds its own copy of the row but refers to options. It returns an empty
        // string to accept the value and a message to refuse it, as the callbacks below do.
        parser.value({QLatin1String(item.name)}, [&options, item](const QString &value) {
            if (!item.items().contains(value))
                return notAnItemMessage(QLatin1String(item.name), value, item.items());
            options.nc.*item.field = value;
            return QString();
        });
    }
    for (const auto &flag : kFlagOptions)
        if (takes(flag.option))
            parser.flag({QLatin1String(flag.name)}, &(options.nc.*flag.field));
    if (takes(EngravingOption::Tool))
        // An empty value leaves the tool to the setting.
        parser.value({QStringLiteral("--tool")}, [&options](const QString &value) {
            // Kept as text and parsed here only as a check; settingsFor parses it again, since an
            // empty text has to fall back on the setting there.
            options.tool = value;
            return value.isEmpty() ? QString() : refusal("--tool", [&] { parseTool(value); });
        });
    if (takes(EngravingOption::ContourTool))
        parser.value({QStringLiteral("--contour-tool")}, [&options](const QString &value) {
            // The parsed tool is stored at once, as there is no setting to fall back on. An empty
            // value goes to parseTool like any other.
            return refusal("--contour-tool", [&] { options.nc.contourTool = parseTool(value); });
        });
    if (takes(EngravingOption::Diameter))
        parser.value({QStringLiteral("--diameter")}, [&options](const QString &value) {
            options.nc.diameter = value;
            // Records that the option was there, which stops settingsFor from replacing the value
            // by the design's material size.
            options.diameterGiven = true;
            return refusal("--diameter", [&] { parseDiameter(value); });
        });
    if (takes(EngravingOption::Acceleration))
        parser.value({QStringLiteral("--accel")}, [&options](const QString &value) {
            bool ok = false;
            const double a = value.toDouble(&ok);
            if (!ok || !(a > 0) || a > 1e6)
                return QStringLiteral("--accel needs a positive acceleration in mm/s²");
            options.acceleration = a;
            return QString();
        });
    if (takes(EngravingOption::Model))
        parser.value({QStringLiteral("--model")}, [&options](const QString &value) {
            if (value == QStringLiteral("simple"))
                options.model = EstimateModel::Simple;
            else if (value == QStringLiteral("planner"))
                options.model = EstimateModel::Planner;
            else
                return QStringLiteral("--model is simple or planner");
            return QString();
        });
    if (takes(EngravingOption::ControllerListing))
        parser.value({QStringLiteral("--settings")}, &options.controllerListing).once();
}

} // namespace hanko::cli
