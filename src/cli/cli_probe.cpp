/*
 * Touches off on the material and measures its face over a grid, all within one event loop. Once
 * connected, homing and the mounting line are streamed; when that stream ends well, FaceProbe
 * takes over, and its signals print the map and end the run. The handlers share ended, which keeps
 * the first exit code given, and mounting, which marks the stream started here. Arguments, origin
 * and grid are checked before connecting, and the handlers are in place before connectTo() is
 * called.
 */
#include <QEventLoop>
#include <optional>
#include <unistd.h>

#include "base/hanko_error.h"
#include "base/output_file.h"
#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_stop_signals.h"
#include "machine/face_map.h"
#include "machine/face_probe.h"
#include "machine/machine_session.h"
#include "machine/origin_file.h"

namespace hanko::cli {

namespace {

// Decoded with fromLatin1() below, so this text has to stay plain ASCII, unlike the messages.
const char kProbeUsage[] =
    "usage: hanko probe --device DEVICE [--grid RxC] [--plate MM | --map-only] [--foil MM]\n"
    "                   [--diameter MM | --square MM]\n"
    "                   [-o FACE.txt]\n"
    "DEVICE: sim[:face=...], sim:realtime[:face=...], serial:/dev/ttyX[@BAUD], tcp:HOST:PORT or bt:ADDRESS\n"
    "Connects, homes and mounts with the origin of homeposition.dat, touches off at X0 Y0 (work Z 0 goes\n"
    "onto the face; the new origin is saved) and probes the face over a grid. Prints the heights and\n"
    "their figures and keeps the map beside the origin (facemap.txt).\n"
    "  --grid RxC      rows and columns (2..15; default 3x3 up to 15 mm, 5x5 above)\n"
    "  --plate MM      touches off on a touch plate of that thickness under the bit, and stops there:\n"
    "                  take the plate away and map with --map-only\n"
    "  --map-only      maps the face in the saved origin's frame, without a touch-off\n"
    "  --foil MM       foil laid on a face that conducts no current: taken off every touch\n"
    "  --diameter MM   a round material (default 10)\n"
    "  --square MM     a square material of that side\n"
    "  -o FACE.txt     also writes the map there (\"-\": standard output)\n"
    "The probe's clip goes on the bit; on stock that conducts no current, foil on the face.\n"
    "Ctrl-C (or SIGTERM, SIGHUP) stops the machine; no map is kept then.\n";

// Takes a number strictly between 0 and 1000: "12.5" gives 12.5, while "0", "1000", "-3" and "abc"
// give nothing.
std::optional<double> positiveNumber(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && v > 0 && v < 1000 ? std::optional<double>(v) : std::nullopt;
}

// Prints the map as a table with columns nine characters wide, X positions across the top and a Y
// position before each row, then the figures for the whole face.
void printMap(const FaceMap &map)
{
    QTextStream &o = out();
    o << QStringLiteral("面の高さ（mm、彫刻原点 X%1 Y%2 Z%3 の作業座標）\n").arg(map.frame.x, map.frame.y, map.frame.z);
    auto cell = [](const QString &text) { return text.rightJustified(9); };
    // An empty cell above the row labels keeps the X headings over their columns.
    QString header = cell(QString());
    for (double x : map.xs)
        header += cell(QStringLiteral("X") + QString::number(x, 'f', 2));
    o << header << '\n';
    // As seen from above: the far row (largest Y) first.
    for (int r = map.rows() - 1; r >= 0; --r) {
        QString line = cell(QStringLiteral("Y") + QString::number(map.ys[std::size_t(r)], 'f', 2));
        for (int c = 0; c < map.columns(); ++c)
            line += cell(QString::number(map.height(r, c), 'f', 3));
        o << line << '\n';
    }
    o << QStringLiteral("最低 %1 mm　最高 %2 mm　高低差 %3 mm　傾き %4°\n")
             .arg(QString::number(map.lowest(), 'f', 3), QString::number(map.highest(), 'f', 3),
                  QString::number(map.spread(), 'f', 3), QString::number(map.tiltDegrees(), 'f', 3));
}

} // namespace

int runProbe(const QStringList &args)
{
    QString device, output;
    ProbeSettings settings;
    FaceArea area;
    bool sized = false, mapOnly = false;
    // Makes the handler for --diameter or --square. Both set the same area and share sized, so a
    // second size is refused, whether it is the other option or the same one again: --diameter 12
    // --square 10 stops at --square.
    auto size = [&](bool square) {
        return [&, square](const QString &text) {
            const std::optional<double> v = positiveNumber(text);
            if (!v)
                return QStringLiteral("%1 needs the material's size in mm").arg(square ? "--square" : "--diameter");
            if (sized)
                return QStringLiteral("give either --diameter or --square, once");
            sized = true;
            area.sizeMm = *v;
            area.square = square;
            return QString();
        };
    };
    ArgumentParser parser;
    parser.value({QStringLiteral("--device")}, &device)
        .value({QStringLiteral("--grid")},
               [&](const QString &text) {
                   // Lower case first, so "3X5" works like "3x5": 3 rows and 5 columns. With any
                   // other number of parts both flags stay false, and the value is refused below.
                   const QStringList parts = text.toLower().split(QLatin1Char('x'));
                   bool rowsOk = false, columnsOk = false;
                   if (parts.size() == 2) {
                       area.rows = parts[0].toInt(&rowsOk);
                       area.columns = parts[1].toInt(&columnsOk);
                   }
                   if (!rowsOk || !columnsOk || area.rows < 2 || area.rows > 15 || area.columns < 2 || area.columns > 15)
                       return QStringLiteral("--grid needs rows and columns from 2 to 15, as 3x3");
                   return QString();
               })
        .value({QStringLiteral("--plate")},
               [&](const QString &text) {
                   // A thickness of 0 is accepted and means no plate, since only a value above 0
                   // makes the run a touch-off alone.
                   bool ok = false;
                   settings.plateMm = text.toDouble(&ok);
                   if (!ok || settings.plateMm < 0 || settings.plateMm > 50)
                       return QStringLiteral("--plate needs the touch plate's thickness in mm");
                   return QString();
               })
        .value({QStringLiteral("--foil")},
               [&](const QString &text) {
                   bool ok = false;
                   settings.foilMm = text.toDouble(&ok);
                   if (!ok || settings.foilMm < 0 || settings.foilMm > 1)
                       return QStringLiteral("--foil needs the foil's thickness in mm (up to 1)");
                   return QString();
               })
        .flag({QStringLiteral("--map-only")}, &mapOnly)
        .value({QStringLiteral("--diameter")}, size(false))
        .value({QStringLiteral("--square")}, size(true))
        .value({QStringLiteral("-o"), QStringLiteral("--output")}, &output);
    if (const std::optional<int> status = readArguments(parser, args, "probe", QString::fromLatin1(kProbeUsage)))
        return *status;
    if (device.isEmpty())
        return usageError("probe", QString::fromLatin1(kProbeUsage), QStringLiteral("--device is needed"));
    // The grid is probed on the face itself: the plate would be in the way.
    const bool touchOffOnly = settings.plateMm > 0;
    if (touchOffOnly && mapOnly)
        return usageError("probe", QString::fromLatin1(kProbeUsage), QStringLiteral("--plate is for the touch-off; leave out --map-only"));
    Device target;
    Origin origin;
    try {
        target = parseDevice(device);
        // With no saved origin the run goes on from a default Origin.
        origin = loadOrigin().value_or(Origin{});
        faceGrid(area, settings.marginMm); // a grid that does not fit stops us before connecting
    } catch (const HankoError &e) {
        err() << "hanko probe: " << e.message() << '\n';
        return 1;
    }

    MachineSession session;
    Streamer &streamer = session.streamer();
    FaceProbe probe(session);
    QEventLoop loop;
    std::optional<int> ended;
    // The first code wins. Several signals can end one run, such as a failed write of the map
    // followed by the probe's success, and the later ones must not change the result.
    auto end = [&](int code) {
        if (ended)
            return;
        ended = code;
        loop.exit(code);
    };
    auto say = [](const QString &text) {
        err() << text << '\n';
        err().flush();
    };
    // True only while the homing and mounting stream is under way, so that the finished handler
    // can tell it from other streams on the same streamer.
    bool mounting = false;
    QObject::connect(&session, &MachineSession::connectFailed, [&](const QString &message) {
        say(QStringLiteral("hanko probe: ") + message);
        end(1);
    });
    QObject::connect(&streamer, &Streamer::problem, [&](const QString &text) { say(text); });
    QObject::connect(&probe, &FaceProbe::progress, [&](const QString &text) { say(text); });
    QObject::connect(&probe, &FaceProbe::touchedOff, [&](const Origin &o) {
        say(QStringLiteral("タッチオフしました。彫刻原点 Z を %1 にしました（%2）").arg(o.z, originPath()));
    });
    QObject::connect(&probe, &FaceProbe::failed, [&](const QString &message) {
        say(QStringLiteral("hanko probe: ") + message);
        end(1);
    });
    QObject::connect(&probe, &FaceProbe::mapped, [&](const FaceMap &map) {
        printMap(map);
        if (!output.isEmpty()) {
            QString why;
            // The heights are printed already at this point; a failed write only fixes the exit
            // code at 1, which a later success cannot turn back into 0.
            if (!writeOutputBytes(output, faceMapText(map), &why)) {
                say(QStringLiteral("hanko probe: ") + why);
                end(1);
            }
        }
    });
    QObject::connect(&probe, &FaceProbe::succeeded, [&] {
        if (touchOffOnly)
            say(QStringLiteral("タッチプレートを外してから hanko probe --map-only で面を測ってください"));
        end(0);
    });
    QObject::connect(&streamer, &Streamer::finished, [&](const StreamResult &r) {
        // Clears the flag as it reads it, so the steps below run once for the mounting stream and
        // any other finished stream is ignored.
        if (!std::exchange(mounting, false))
            return;
        if (!r.allOk()) {
            say(QStringLiteral("hanko probe: 印材取り付けができませんでした") +
                (r.message.isEmpty() ? QString() : QStringLiteral("（") + r.message + QStringLiteral("）")));
            end(1);
            return;
        }
        // The material's old map was measured where it sat before.
        forgetFaceMap();
        // A plate allows the touch-off only. Without one, --map-only keeps the saved origin's
        // frame, and otherwise the touch-off and the map follow each other in one run.
        if (touchOffOnly)
            probe.touchOff(settings);
        else if (mapOnly)
            probe.mapFace(settings, area);
        else
            probe.touchOffAndMap(settings, area);
    });
    QObject::connect(&session, &MachineSession::connected, [&] {
        // Homed and mounted, without lowering the tool onto a face not yet found.
        StreamOptions o;
        o.pauseMs = 0;
        // Set before start(), so the flag is already up whenever finished arrives, and taken back
        // if the stream could not be started.
        mounting = true;
        if (!streamer.start({QStringLiteral("$H"), mountingLine(origin)}, o)) {
            mounting = false;
            say(QStringLiteral("hanko probe: 接続が切れました"));
            end(1);
        }
    });
    QObject::connect(&session, &MachineSession::linkClosed, [&] {
        // While the probe is running, the exit code is left to its own signals; at other times a
        // closed link ends the run here.
        if (!probe.running())
            end(1);
    });

    std::optional<StopSignals> stopSignals;
    stopSignals.emplace([&] {
        say(QStringLiteral("中断します（ソフトリセット送信）"));
        // Before the probe has taken over, it is the homing and mounting stream that has to be
        // stopped.
        if (probe.running())
            probe.stop();
        else
            streamer.stop();
        end(1);
    });

    session.connectTo(target);
    // If the connection failed inside connectTo(), end() has already run. QEventLoop::exit() does
    // nothing to a loop not yet started, so exec() would wait on after it; the stored code is used
    // instead.
    const int rc = ended ? *ended : loop.exec();
    // Comes before disconnectLink(), so that the link is still open while a stop is being
    // completed.
    awaitStopReset(session);
    session.disconnectLink();
    // The handler stays until the link is closed, so a stop signal during the wait still reaches
    // it; rc is fixed by then and does not change.
    stopSignals.reset();
    return rc;
}

} // namespace hanko::cli
