/*
 * Writes two helper programs for a laser: one traces the outline of a design's material, the other
 * burns a grid of test squares. Both commands start from values in the settings store, let the
 * command line override them, build the program in memory and pass it to writeProgram, which
 * chooses between a file and stdout. Because the program may take stdout, errors go to stderr, and
 * so does the test's legend in that case.
 */
#include <cmath>
#include <type_traits>

#include "base/hanko_error.h"
#include "base/output_file.h"
#include "base/settings_store.h"
#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_laser_options.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "nc/laser_framing.h"
#include "nc/laser_test_grid.h"
#include "nc/nc_program.h"
#include "nc/nc_settings.h"

namespace hanko::cli {

namespace {

const char *const kFrameUsage =
    "usage: hanko laser-frame DESIGN.png [-o FILE.nc] [--power PCT] [--max-s N]\n"
    "                      [--feed MM_MIN] [--diameter T]\n"
    "Writes the program that traces the design's material outline (範囲を照らす):\n"
    "the circle, or the square of square material, round the job's centre, in\n"
    "G1 moves under M4 at a power too low to burn, so the laser shows where the\n"
    "job goes (stdout without -o, or -o -). GRBL laser mode ($32=1) only.\n"
    "--power: per cent of --max-s, the controller's $30 (default: the setting\n"
    "         laser/framingPercent, 1; 1000).\n"
    "--feed: mm/min round the outline (default: laser/framingFeed, 1000).\n"
    "--diameter: as hanko laser's (default: the design's material).\n";

const char *const kTestUsage =
    "usage: hanko laser-test [-o FILE.nc] [--powers A-B] [--feeds A-B] [--grid RxC]\n"
    "                     [--size MM] [--gap MM] [--line MM] [--max-s N]\n"
    "                     [--accel MM_S2]\n"
    "Writes the material test (出力テスト): a grid of squares burned under M4,\n"
    "the power rising across the columns and the feed falling down the rows,\n"
    "each square after a comment \"(TEST R2 C3 S400 F800)\"; prints the legend\n"
    "(each column's power, each row's feed). With -o FILE the legend goes to\n"
    "stdout; without -o (or -o -) the program goes there and the legend to\n"
    "stderr. GRBL laser mode ($32=1) only.\n"
    "--powers: per cent of --max-s, first to last column (default: the setting\n"
    "          laser/testPowers, 10-100).\n"
    "--feeds: mm/min, first to last row (default: laser/testFeeds, 3000-500).\n"
    "--grid: rows x columns (default: laser/testGrid, 5x5).\n"
    "--size: a square's side in mm (default: laser/testSizeMm, 3).\n"
    "--gap: mm between the squares (default 1).\n"
    "--line: mm between the raster lines (default 0.1).\n"
    "--max-s, --accel: the controller's $30 and $120 (default 1000, 500).\n";

// Writes the program to the file, or to stdout for "" and "-"; false after saying why.
bool writeProgram(const char *command, const QString &output, const QStringList &program)
{
    const QByteArray bytes = ncFileBytes(program);
    // Text waiting in out() must leave before the program bytes, which reach stdout by another way
    // when the output is "-".
    out().flush();
    if (output.isEmpty() || output == QStringLiteral("-")) {
        QString error;
        if (!writeOutputBytes(QStringLiteral("-"), bytes, &error)) {
            err() << "hanko " << command << ": 標準出力に書き込めません: " << error << '\n';
            return false;
        }
        return true;
    }
    // A HankoError thrown here is not caught in this function, so its callers keep the call inside
    // their try blocks.
    writeOutput(output, bytes);
    return true;
}

} // namespace

int runLaserFrame(const QStringList &args)
{
    SettingsStore store;
    LaserFramingSettings settings;
    // The stored values are put in before parsing, so an option on the command line replaces them
    // and a missing one leaves them in force. maxS is not stored here and keeps its default.
    settings.powerPercent = store.value(setting::laserFramingPercent);
    settings.feed = store.value(setting::laserFramingFeed);
    QString design, output, diameter;
    ArgumentParser parser;
    parser.operand(&design, QStringLiteral("one design file only"))
        .value({QStringLiteral("-o")}, &output)
        .needs(QStringLiteral("a file name"))
        .value({QStringLiteral("--power")}, numberInto("--power", &LaserFramingSettings::powerPercent, settings))
        .value({QStringLiteral("--max-s")}, numberInto("--max-s", &LaserFramingSettings::maxS, settings))
        .value({QStringLiteral("--feed")}, numberInto("--feed", &LaserFramingSettings::feed, settings))
        .value({QStringLiteral("--diameter")}, [&diameter](const QString &value) {
            // Only the text is kept, since the conversion to millimetres also needs the design,
            // which is read after parsing. The check still refuses a bad value at once.
            diameter = value;
            return refusal("--diameter", [&] { parseDiameter(value); });
        });
    // The usage text contains Japanese, so it is converted as UTF-8.
    const QString usage = QString::fromUtf8(kFrameUsage);
    if (const auto status = readArguments(parser, args, "laser-frame", usage))
        return *status;
    if (design.isEmpty())
        return usageError("laser-frame", usage, QStringLiteral("no design file"));
    SealDocument doc;
    if (!readDesignFile("laser-frame", design, doc))
        return 1;
    try {
        // The outline hanko laser burns inside: the same diameter in force.
        const QString typed =
            !diameter.isEmpty() ? diameter : diameterOfSide(doc.design.bitmap.width()).value_or(QStringLiteral("10"));
        // typed comes from the first of three sources that has an answer: --diameter, the material
        // size belonging to the bitmap's width, or 10. diameterInForce then adjusts it, given
        // whether the design has a frame and its height, and parseDiameter makes it the number
        // that sizeMm holds.
        settings.sizeMm = parseDiameter(diameterInForce(typed, doc.design.hasFrame(), doc.design.bitmap.height()));
        // The shape is taken from the design and has no option: square material is traced as a
        // square, other material as a circle.
        settings.square = doc.design.isSquare();
        // writeProgram has already printed the reason when it returns false, so only the status is
        // left to give.
        if (!writeProgram("laser-frame", output, buildFramingProgram(settings)))
            return 1;
    } catch (const HankoError &e) {
        err() << "hanko laser-frame: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

int runLaserTest(const QStringList &args)
{
    SettingsStore store;
    LaserTestSettings settings;
    // A stored value that does not read leaves the default.
    try {
        // The assignment takes place only if the call returns, so after a HankoError settings
        // still holds its defaults. The command then says so on stderr and goes on, and the
        // options below are applied to those defaults.
        settings = storedLaserTestSettings(store);
    } catch (const HankoError &e) {
        err() << "hanko laser-test: 設定 laser/test* を使いません: " << e.message() << '\n';
    }
    QString output;
    // Makes the callback for an option that sets two fields at once. The pointers to members let
    // --powers and --feeds share the code: "20-80" for --powers puts 20 into powerFrom and 80 into
    // powerTo.
    auto range = [&settings](const char *option, double LaserTestSettings::*from, double LaserTestSettings::*to) {
        // The option name and the member pointers are captured by copy because they are parameters
        // of range and are gone when the parser calls back. settings is captured by reference and
        // has to outlive the parser's reading.
        return [=, &settings](const QString &value) {
            // The range is tried in a copy of the present settings and not of the defaults, so
            // validate judges it together with the stored values and the options already read.
            LaserTestSettings alone = settings;
            if (!readLaserTestRange(value, &(alone.*from), &(alone.*to)))
                return QStringLiteral("%1: A-B の形で書いてください / not a range: \"%2\"").arg(QLatin1String(option), value);
            const QString refused = refusal(option, [&] { validate(alone); });
            // Both ends move together and only after the check, so a refused range leaves the
            // former pair whole in settings.
            if (refused.isEmpty()) {
                settings.*from = alone.*from;
                settings.*to = alone.*to;
            }
            return refused;
        };
    };
    ArgumentParser parser;
    parser.value({QStringLiteral("-o")}, &output)
        .needs(QStringLiteral("a file name"))
        .value({QStringLiteral("--powers")}, range("--powers", &LaserTestSettings::powerFrom, &LaserTestSettings::powerTo))
        .value({QStringLiteral("--feeds")}, range("--feeds", &LaserTestSettings::feedFrom, &LaserTestSettings::feedTo))
        .value({QStringLiteral("--grid")},
               [&settings](const QString &value) {
                   // Follows the same pattern as the ranges: read into a copy, validate, then copy
                   // back. "4x6" gives 4 rows and 6 columns; the row count comes first.
                   LaserTestSettings alone = settings;
                   if (!readLaserTestGrid(value, &alone.rows, &alone.columns))
                       return QStringLiteral("--grid: 行x列 の形で書いてください / not RxC: \"%1\"").arg(value);
                   // validate sees the whole copy, so a --size or --gap standing before --grid
                   // takes part in this check, while a later one has not been read yet.
                   const QString refused = refusal("--grid", [&] { validate(alone); });
                   if (refused.isEmpty()) {
                       settings.rows = alone.rows;
                       settings.columns = alone.columns;
                   }
                   return refused;
               })
        .value({QStringLiteral("--size")}, numberInto("--size", &LaserTestSettings::sizeMm, settings))
        .value({QStringLiteral("--gap")}, numberInto("--gap", &LaserTestSettings::gapMm, settings))
        .value({QStringLiteral("--line")}, numberInto("--line", &LaserTestSettings::lineMm, settings))
        .value({QStringLiteral("--max-s")}, numberInto("--max-s", &LaserTestSettings::maxS, settings))
        .value({QStringLiteral("--accel")}, numberInto("--accel", &LaserTestSettings::accel, settings));
    const QString usage = QString::fromUtf8(kTestUsage);
    if (const auto status = readArguments(parser, args, "laser-test", usage))
        return *status;
    try {
        // Built before the legend is printed, so a combination of values that the builder refuses
        // gives the error message without a legend for a grid that does not exist.
        const QStringList program = buildLaserTestProgram(settings);
        // The legend takes the stream that the program does not use. With "-o grid.nc" it goes to
        // stdout; without -o, or with "-o -", it goes to stderr, so that stdout redirected to a
        // file holds the program alone.
        const bool toStdout = output.isEmpty() || output == QStringLiteral("-");
        (toStdout ? err() : out()) << laserTestLegend(settings);
        (toStdout ? err() : out()).flush();
        // The legend has already been printed and flushed here, so it is shown even when writing
        // the program fails and the command ends with 1.
        if (!writeProgram("laser-test", output, program))
            return 1;
    } catch (const HankoError &e) {
        err() << "hanko laser-test: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
