/*
 * Turns a design file into an engraving program. The arguments fill an EngravingOptions, which
 * reads the design and yields the settings; the program is built from both, fitted to a probed
 * face if a map is given, and goes to a file or to standard output. A HankoError on the way from
 * building to writing becomes a message and exit code 1.
 */
#include <QFile>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "base/hanko_error.h"
#include "base/output_file.h"
#include "machine/face_following.h"
#include "nc/nc_program.h"

namespace hanko::cli {

namespace {

// Holds a character outside ASCII (the "…"), so it has to be decoded with fromUtf8().
const char *const kNcUsage =
    "usage: hanko nc DESIGN.png [-o FILE] [--diameter T] [--angle T] [--mirror] [--depth-main T]\n"
    "                [--depth-contour T] [--feed-main T] [--feed-contour T] [--feed-return T]\n"
    "                [--spindle T] [--reciprocate] [--contour-tool v:ANGLE:TIP|flat:DIAMETER]\n"
    "                [--face-map FACE.txt]\n"
    "Writes the engraving program of a design file as tyokokudata.nc holds it (stdout without -o).\n"
    "--face-map: the program follows the probed face of that file (hanko probe -o), for senders that\n"
    "cannot: cuts in pieces of at most 0.5 mm at the face's height, travel over its highest point.\n"
    "--contour-tool: the contour pass has its own cutter; the program stops between the passes (M5,\n"
    "a \"(TOOL CHANGE …)\" line, M0) for the bit change, then starts the spindle again.\n";

} // namespace

int runNc(const QStringList &args)
{
    EngravingOptions engraving;
    QString design, output, faceMapFile;
    ArgumentParser parser;
    parser.operand(&design, QStringLiteral("one design file only"))
        .value({QStringLiteral("-o")}, &output)
        .value({QStringLiteral("--face-map")}, &faceMapFile);
    // The list picks the engraving options that this command accepts; hanko simulate hands a
    // shorter list to the same helper.
    addEngravingOptions(parser, engraving,
                        {EngravingOption::Tool, EngravingOption::Diameter, EngravingOption::Angle, EngravingOption::Mirror,
                         EngravingOption::DepthMain, EngravingOption::DepthContour, EngravingOption::FeedMain,
                         EngravingOption::FeedContour, EngravingOption::FeedReturn, EngravingOption::Spindle,
                         EngravingOption::Reciprocate, EngravingOption::Compensate, EngravingOption::ContourTool});
    const QString usage = QString::fromUtf8(kNcUsage);
    if (const auto status = readArguments(parser, args, "nc", usage))
        return *status;
    if (design.isEmpty())
        return usageError("nc", usage, QStringLiteral("no design file"));

    // Filled by settingsFor() from the design file, so doc.design is of use only after settings
    // has been tested.
    SealDocument doc;
    // The tool only shapes the program when compensating.
    const std::optional<NcSettings> settings = engraving.settingsFor("nc", design, doc, engraving.nc.compensate);
    if (!settings)
        return 1;
    try {
        QStringList program = buildNcProgram(doc.design, *settings);
        if (!faceMapFile.isEmpty()) {
            const FaceMap face = loadFaceMap(faceMapFile);
            // Compared with this job's size, shape and main depth before followFaceMap() rewrites
            // the lines, so a map that does not fit stops the command with no program written.
            checkFaceMapFits(face, parseDiameter(settings->diameter), doc.design.isSquare(),
                             settings->depthMain.toDouble());
            program = followFaceMap(program, face);
        }
        if (output.isEmpty()) {
            // Empties the buffer of out() before the program's bytes go to standard output, so
            // that earlier text cannot come after them.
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
