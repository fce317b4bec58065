/*
 * Predicts what an NC program will cut and compares it with the design it was made from. The
 * options yield the design and settings, the program's lines are read, and a spindle or laser
 * simulation produces one CutSimulation, from which the pictures and the report are made. When a
 * face is given, probed or tilted, a program that does not follow it yet is simulated twice: as it
 * stands, and then made to follow the face. Option combinations that contradict each other are
 * refused before the design is read.
 */
#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_laser_options.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "base/hanko_error.h"
#include "machine/program_lines.h"
#include "machine/cut_simulation.h"
#include "machine/face_following.h"
#include "machine/laser_simulation.h"

#include <cmath>
#include "document/design_file.h"

namespace hanko::cli {

namespace {

// A plane through the face's centre at Z 0, tilted so many degrees along X and
// Y: as a map, so the program can follow it as it would a probed one.
FaceMap tiltedFace(double xDeg, double yDeg, double materialMm)
{
    FaceMap face;
    const double half = materialMm / 2;
    // Slopes in mm of height per mm of distance; M_PI / 180 turns degrees into the radians that
    // std::tan() takes.
    const double bx = std::tan(xDeg * M_PI / 180), by = std::tan(yDeg * M_PI / 180);
    // Two positions each way are enough, as a plane is fixed by its corners.
    face.xs = face.ys = {-half, half};
    // Heights go in row by row, x changing fastest. A 10 mm face tilted 1° along X only has
    // corners at ±5 mm and gets about -0.087, 0.087, -0.087, 0.087.
    for (double y : face.ys)
        for (double x : face.xs)
            face.heights.push_back(bx * x + by * y);
    face.measured = QDateTime::currentDateTimeUtc();
    return face;
}

const char *const kSimulateUsage =
    "usage: hanko simulate FILE.nc --design DESIGN.png [--tool v:ANGLE:TIP|flat:DIAMETER] [-o PREDICTED.png]\n"
    "                [--relief RELIEF.png] [--diff DIFF.png] [--diameter T] [--angle T] [--mirror]\n"
    "Cuts the program into the design's material with the tool's shape and prints the area cut where the\n"
    "design stands (削りすぎ) and left standing where it is cut (削り残し), in mm², with the largest spots.\n"
    "-o: the predicted impression (as hanko preview writes it); --relief: the carved face; --diff: the\n"
    "difference over the design's impression (blue: cut too much, green: left standing).\n"
    "--diameter, --angle, --mirror: as the program was made with (hanko nc's options).\n"
    "--face-map FACE.txt: the material's face as probed (hanko probe -o); --tilt X_DEG,Y_DEG: a face\n"
    "tilted so many degrees along X and Y. Either prints the impression and the depth actually cut\n"
    "below the face twice: as the program is (面の補正なし) and made to follow the face (面の補正あり);\n"
    "the pictures show the latter, as a stream with the map cuts.\n"
    "--laser [--stamp] [--spot MM] [--burn MM] [--max-s N]: a program of hanko laser, burned\n"
    "by a round spot (default 0.05 mm) as deep as --burn (default 0.1 mm) a pass at full power\n"
    "(--max-s, default 1000) and 1000 mm/min; --stamp: its letters print.\n";

} // namespace

int runSimulate(const QStringList &args)
{
    EngravingOptions engraving;
    QString program, design, predicted, relief, diff, faceMapFile;
    std::optional<std::pair<double, double>> tilt;
    bool laser = false, stamp = false;
    // Both structs are written through references kept in the parser's handlers, so they have to
    // live until the arguments have been read.
    LaserSpot spot;
    LaserSettings laserSettings;
    ArgumentParser parser;
    parser.flag({QStringLiteral("--laser")}, &laser)
        .flag({QStringLiteral("--stamp")}, &stamp)
        .value({QStringLiteral("--spot")}, numberInto("--spot", &LaserSpot::diameterMm, spot))
        .value({QStringLiteral("--burn")}, numberInto("--burn", &LaserSpot::depthMm, spot))
        .value({QStringLiteral("--max-s")}, numberInto("--max-s", &LaserSettings::maxS, laserSettings));
    parser.operand(&program, QStringLiteral("one NC file only"))
        .value({QStringLiteral("--design")}, &design)
        .value({QStringLiteral("-o")}, &predicted)
        .value({QStringLiteral("--relief")}, &relief)
        .value({QStringLiteral("--diff")}, &diff)
        .value({QStringLiteral("--face-map")}, &faceMapFile)
        .value({QStringLiteral("--tilt")}, [&](const QString &text) {
            // The size is tested before either part is indexed. "1,-0.5" gives 1° along X and
            // -0.5° along Y; with one part or three, both flags stay false and the value is
            // refused.
            const QStringList parts = text.split(QLatin1Char(','));
            bool okX = false, okY = false;
            const double x = parts.size() == 2 ? parts[0].toDouble(&okX) : 0;
            const double y = parts.size() == 2 ? parts[1].toDouble(&okY) : 0;
            if (!okX || !okY || std::abs(x) > 5 || std::abs(y) > 5)
                return QStringLiteral("--tilt needs two angles in degrees, X,Y, each within ±5");
            tilt = std::pair{x, y};
            return QString();
        });
    // Only the tool and the choices that place the design on the material are taken; depths and
    // feeds are not options of this command.
    addEngravingOptions(parser, engraving,
                        {EngravingOption::Tool, EngravingOption::Diameter, EngravingOption::Angle, EngravingOption::Mirror});
    const QString usage = QString::fromUtf8(kSimulateUsage);
    if (const auto status = readArguments(parser, args, "simulate", usage))
        return *status;
    if (program.isEmpty())
        return usageError("simulate", usage, QStringLiteral("no NC file"));
    if (design.isEmpty())
        return usageError("simulate", usage, QStringLiteral("no design file (--design)"));
    if (tilt && !faceMapFile.isEmpty())
        return usageError("simulate", usage, QStringLiteral("--face-map and --tilt cannot both be given"));
    // Laser numbers are recognised by differing from their defaults, so one given at its default
    // value counts as not given.
    if ((stamp || spot != LaserSpot{} || laserSettings.maxS != LaserSettings{}.maxS) && !laser)
        return usageError("simulate", usage, QStringLiteral("--stamp, --spot, --burn and --max-s go with --laser"));
    // Because of this check a laser job never has a stock face further down.
    if (laser && (tilt || !faceMapFile.isEmpty()))
        return usageError("simulate", usage, QStringLiteral("--face-map and --tilt are for spindle programs, not --laser"));

    SealDocument doc;
    // Passes true where hanko nc passes its compensate flag, because a simulated cut depends on
    // the tool's shape in any case.
    const std::optional<NcSettings> settings = engraving.settingsFor("simulate", design, doc, true);
    if (!settings)
        return 1;
    try {
        const QStringList lines = readProgramLines(program);
        // The laser settings get their size, angle and mirroring from the engraving options, so
        // the burned face is compared with the design in the same position; only maxS was read
        // directly.
        laserSettings.diameter = settings->diameter;
        laserSettings.angle = settings->angle;
        laserSettings.mirror = settings->mirror;
        laserSettings.kind = stamp ? LaserKind::Stamp : LaserKind::Seal;
        // Stays empty when no face is given, and the simulation then gets a null pointer for it.
        std::optional<StockFace> stock;
        if (!faceMapFile.isEmpty()) {
            stock.emplace();
            stock->real = loadFaceMap(faceMapFile);
            // Only a map from a file needs this check; the tilted face below is built to the
            // material's size.
            checkFaceMapFits(stock->real, parseDiameter(settings->diameter), doc.design.isSquare(),
                             settings->depthMain.toDouble());
        } else if (tilt) {
            stock = StockFace{tiltedFace(tilt->first, tilt->second, parseDiameter(settings->diameter)), nullptr};
        }
        // This first run takes the lines unchanged and has to come before followed is set. A
        // program that already follows a face map skips it, as there is no uncorrected version to
        // show.
        if (stock && !followsFaceMap(lines)) {
            const CutSimulation plain = simulateCut(lines, doc.design, *settings, &*stock);
            out() << "面の補正なし:\n";
            for (const QString &line : reportLines(plain.report) + depthLines(plain.depths))
                out() << "  " << line << '\n';
            out() << "面の補正あり:\n";
        }
        // The pointer leads into stock itself, so stock must not be copied, moved or reassigned
        // between here and the end of the simulation.
        if (stock)
            stock->followed = &stock->real;
        // A spindle program is rewritten to follow the face only if its lines do not do so
        // already, so the heights are not applied twice. This result, not the uncorrected one,
        // feeds the pictures and the final report.
        const CutSimulation sim = laser ? simulateLaser(lines, doc.design, laserSettings, spot)
                                  : stock && !followsFaceMap(lines)
                                      ? simulateCut(followFaceMap(lines, stock->real), doc.design, *settings, &*stock)
                                      : simulateCut(lines, doc.design, *settings, stock ? &*stock : nullptr);
        // The pictures come before the final report, so if one cannot be written the command ends
        // with the error and without those figures.
        if (!predicted.isEmpty())
            writeImageAtomically(predictedImpression(sim), predicted);
        if (!relief.isEmpty())
            writeImageAtomically(reliefImage(sim), relief);
        if (!diff.isEmpty())
            writeImageAtomically(differenceImage(sim), diff);
        // Indented when there is a face, to line up with the figures of the uncorrected run.
        for (const QString &line : reportLines(sim.report) + depthLines(sim.depths))
            out() << (stock ? "  " : "") << line << '\n';
    } catch (const HankoError &e) {
        err() << "hanko simulate: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
