/*
 * Writes the laser program for one design. The options fill a LaserSettings while they are parsed,
 * except the diameter, which is settled only after the design has been read because the design may
 * have to supply it. The finished program is turned into bytes and goes to a file or to stdout.
 * Since the program itself can occupy stdout, errors are printed to stderr.
 */
#include <cmath>
#include <type_traits>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_laser_options.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "base/output_file.h"
#include "nc/laser_program.h"
#include "nc/nc_program.h"

namespace hanko::cli {

namespace {

const char *const kLaserUsage =
    "usage: hanko laser DESIGN.png [-o FILE.nc] [--power PCT] [--max-s N]\n"
    "                [--feed MM_MIN] [--interval CELLS] [--passes N]\n"
    "                [--z-step MM] [--stamp] [--ramp MM] [--angle DEG]\n"
    "                [--mirror] [--accel MM_S2] [--diameter T]\n"
    "Writes the program of a diode laser on a GRBL 1.1 controller in laser\n"
    "mode ($32=1): raster lines burned under M4 (stdout without -o, or -o -).\n"
    "--power: per cent of --max-s, the controller's $30 (default 100, 1000).\n"
    "--feed: mm/min along the lines (default 1000).\n"
    "--interval: design cells between the lines (default 1).\n"
    "--passes: passes over the design (default 1), each --z-step mm lower\n"
    "          (default 0).\n"
    "--stamp: a stamp (スタンプ（ゴム）): the background burned, the\n"
    "         letters standing on a shoulder --ramp mm wide (default 0.4);\n"
    "         without it a seal (印鑑（木・角）): what a spindle cuts.\n"
    "--angle, --mirror, --diameter: as hanko nc's.\n"
    "--accel: the controller's $120 (default 500): sets the overscan.\n";

} // namespace

int runLaser(const QStringList &args)
{
    LaserSettings settings;
    QString design, output, diameter;
    bool stamp = false;
    ArgumentParser parser;
    // numberInto pairs an option's text with one field of settings, so these options differ only
    // in name and member. Values not given keep the defaults of LaserSettings.
    parser.operand(&design, QStringLiteral("one design file only"))
        .value({QStringLiteral("-o")}, &output)
        .needs(QStringLiteral("a file name"))
        .value({QStringLiteral("--power")}, numberInto("--power", &LaserSettings::powerPercent, settings))
        .value({QStringLiteral("--max-s")}, numberInto("--max-s", &LaserSettings::maxS, settings))
        .value({QStringLiteral("--feed")}, numberInto("--feed", &LaserSettings::feed, settings))
        .value({QStringLiteral("--interval")}, numberInto("--interval", &LaserSettings::intervalCells, settings))
        .value({QStringLiteral("--passes")}, numberInto("--passes", &LaserSettings::passes, settings))
        .value({QStringLiteral("--z-step")}, numberInto("--z-step", &LaserSettings::zStepMm, settings))
        .value({QStringLiteral("--ramp")}, numberInto("--ramp", &LaserSettings::rampMm, settings))
        .value({QStringLiteral("--accel")}, numberInto("--accel", &LaserSettings::accel, settings))
        .value({QStringLiteral("--angle")},
               [&settings](const QString &value) {
                   // The angle is tried in settings that are otherwise the defaults, so a refusal
                   // under the name --angle can come only from the angle and not from another
                   // option read before it.
                   LaserSettings alone;
                   alone.angle = value;
                   settings.angle = value;
                   return refusal("--angle", [&] { validate(alone); });
               })
        .value({QStringLiteral("--diameter")},
               [&diameter](const QString &value) {
                   // Kept apart from settings so that an empty text still tells, once the design
                   // is loaded, that the option was not given. The check runs now, so a bad
                   // diameter is refused before the file is opened.
                   diameter = value;
                   return refusal("--diameter", [&] { parseDiameter(value); });
               })
        .flag({QStringLiteral("--stamp")}, &stamp)
        .flag({QStringLiteral("--mirror")}, &settings.mirror);
    const QString usage = QString::fromUtf8(kLaserUsage);
    if (const auto status = readArguments(parser, args, "laser", usage))
        return *status;
    if (design.isEmpty())
        return usageError("laser", usage, QStringLiteral("no design file"));
    // Set after parsing because --stamp may stand anywhere among the arguments.
    settings.kind = stamp ? LaserKind::Stamp : LaserKind::Seal;

    SealDocument doc;
    // Has to come before the diameter is settled: without --diameter the width of this bitmap
    // decides it, and a width that diameterOfSide has no answer for keeps the default diameter.
    if (!readDesignFile("laser", design, doc))
        return 1;
    // Without --diameter the design is burned at its material's size.
    settings.diameter =
        !diameter.isEmpty() ? diameter : diameterOfSide(doc.design.bitmap.width()).value_or(settings.diameter);
    try {
        // The whole program is built before an output is opened, so settings refused by
        // buildLaserProgram leave an existing output file as it was.
        const QByteArray bytes = ncFileBytes(buildLaserProgram(doc.design, settings));
        // Pushes out text still buffered in out(), which could otherwise land after or among the
        // program bytes that writeOutputBytes sends to stdout.
        out().flush();
        if (output.isEmpty() || output == QStringLiteral("-")) {
            QString error;
            // This call reports failure by its result and not by an exception, so the branch
            // prints its own message and returns 1.
            if (!writeOutputBytes(QStringLiteral("-"), bytes, &error)) {
                err() << "hanko laser: 標準出力に書き込めません: " << error << '\n';
                return 1;
            }
        } else {
            writeOutput(output, bytes);
        }
    } catch (const HankoError &e) {
        err() << "hanko laser: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
