/*
 * Runs the face probe against the simulated controller and checks its results against the geometry
 * of a simulated face. Each test builds a rig, starts a touch-off, a mapping or both, waits until
 * the probe reports success or failure, and then compares the emitted results, the lines sent, the
 * saved files and the simulator's position. Signals fill the rig's fields, which keep their values
 * from run to run, so a second run on the same rig needs them reset first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <numbers>

#include "machine/face_probe.h"
#include "machine/machine_session.h"
#include "machine/origin_file.h"
#include "machine/simulator_link.h"
#include "machine_test_util.h"

namespace hanko {
namespace {

using test::waitFor;

// One step is 0.004 mm. A contact is only noticed on a whole step, so several tolerances below are
// built from it.
constexpr double kStep = 1.0 / 250; // the simulator's $102

// A rise of 0.2 over 15 gives atan(0.01333), about 0.764 degrees.
double degreesFor(double rise, double across) { return std::atan(rise / across) * 180 / std::numbers::pi; }

// A session on the simulator with a face, connected and (unless told not to)
// homed and mounted with the origin, as "印材取り付け" does.
struct ProbeRig {
    // Declared before the probe, which is built on it, so that it is constructed first and
    // destroyed last.
    MachineSession session;
    FaceProbe probe{session};
    QStringList sent, failures;
    std::optional<Origin> touched;
    std::optional<FaceMap> map;
    bool succeeded = false;

    explicit ProbeRig(const SimulatedFace &face, const Origin &origin = {}, bool mount = true, bool realTime = false)
    {
        session.settleMs = 10;
        // The realtime device is for the test that has to step in while a move is still going on.
        Device device = parseDevice(realTime ? QStringLiteral("sim:realtime") : QStringLiteral("sim"));
        device.face = face;
        bool connected = false;
        QObject::connect(&session, &MachineSession::connected, [&] { connected = true; });
        session.connectTo(device);
        EXPECT_TRUE(waitFor([&] { return connected && !session.busy(); }));
        if (mount) {
            // Homing goes first, then the mounting line for the origin. With mount false neither
            // is sent, and the probe has no mounted frame to work in.
            EXPECT_TRUE(run({"$H", mountingLine(origin)}));
        }
        // Connected only now, so that the homing and mounting lines above are not recorded and
        // sent.first() is the probe's own first line.
        QObject::connect(&session.streamer(), &Streamer::lineStarting, [this](int, const QString &l) { sent << l; });
        QObject::connect(&probe, &FaceProbe::failed, [this](const QString &m) { failures << m; });
        QObject::connect(&probe, &FaceProbe::touchedOff, [this](const Origin &o) { touched = o; });
        QObject::connect(&probe, &FaceProbe::mapped, [this](const FaceMap &m) { map = m; });
        QObject::connect(&probe, &FaceProbe::succeeded, [this] { succeeded = true; });
    }
    // The cast holds because the rig connects to nothing but "sim" devices. It goes through the
    // session's link, so it needs that link to be there.
    GrblSimulator &sim() { return static_cast<SimulatorLink *>(session.link())->simulator(); }
    // Streams the lines and waits up to 30 s. The result is true only if the stream finished in
    // time and every line was accepted, so a refused line and a time-out look the same to the
    // caller.
    bool run(const QStringList &lines)
    {
        bool done = false, ok = false;
        auto c = QObject::connect(&session.streamer(), &Streamer::finished, [&](const StreamResult &r) {
            done = true;
            ok = r.allOk();
        });
        StreamOptions o;
        o.pauseMs = 0;
        session.streamer().start(lines, o);
        const bool ended = waitFor([&] { return done; }, 30000);
        // The handler writes to locals of this call by reference, so it has to go before they do,
        // after a time-out as well.
        QObject::disconnect(c);
        return ended && ok;
    }
    // True on success and on failure alike, false only after 60 s, so callers check failures or
    // succeeded afterwards. A flag left from an earlier run makes it return at once.
    bool ended() { return waitFor([&] { return succeeded || !failures.isEmpty(); }, 60000); }
};

// The default centre of 20, 20 is the machine position that the tests take as work X0 Y0.
SimulatedFace faceAt(double z, double x = 20, double y = 20)
{
    SimulatedFace f;
    f.z = z;
    f.x = x;
    f.y = y;
    return f;
}

} // namespace

TEST(FaceProbe, TouchOffPutsWorkZeroOnTheFaceAndHomingWithTheNewOriginGivesTheSameFrame)
{
    const struct {
        const char *name;
        double faceZ;  // machine Z of what the probe touches at X0 Y0
        // The plate's thickness is taken off the contact: touching at -1.2 on a 0.5 plate puts the
        // material at -1.7.
        double plate;
        double surface; // machine Z of the material's face
    } rows[] = {
        {"face lower than declared", -1.7013, 0, -1.7013},
        {"face higher than declared", -0.6421, 0, -0.6421},
        {"on a touch plate", -1.2, 0.5, -1.7},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProbeRig rig(faceAt(row.faceZ));
        ProbeSettings settings;
        settings.plateMm = row.plate;
        ASSERT_TRUE(rig.probe.touchOff(settings));
        ASSERT_TRUE(rig.ended());
        ASSERT_TRUE(rig.failures.isEmpty()) << rig.failures.join('\n').toStdString();
        ASSERT_TRUE(rig.touched);
        EXPECT_EQ(rig.sent.first(), "M5");
        // The new origin is saved and is the frame the session counts.
        ASSERT_TRUE(loadOrigin());
        EXPECT_EQ(loadOrigin()->z, rig.touched->z);
        // A touch-off changes Z only; X stays as it was mounted.
        EXPECT_EQ(rig.touched->x, Origin{}.x);
        ASSERT_TRUE(rig.session.frames().frame() && rig.session.frames().frame()->mounted);
        EXPECT_EQ(rig.session.frames().frame()->mounted->z, rig.touched->z);
        // The tip at work Z 0 is on the face: the contact is the first step at or below it.
        ASSERT_TRUE(rig.run({"G0 X0 Y0", "G0 Z0"}));
        EXPECT_LE(rig.sim().machineZ(), row.surface + 1e-9);
        // A face at -1.7013 lies between two steps, so the contact comes at -1.704. That is below
        // the face by less than one step, with 0.0006 of slack.
        EXPECT_GT(rig.sim().machineZ(), row.surface - kStep - 0.0006);
        const double onFace = rig.sim().machineZ();
        // Homing and mounting with the saved origin make the same coordinates.
        ASSERT_TRUE(rig.run({"$H", mountingLine(*loadOrigin()), "G0 X0 Y0", "G0 Z0"}));
        // If the saved origin and the frame set by the touch-off differed, the tip would come to
        // another height after homing again.
        EXPECT_NEAR(rig.sim().machineZ(), onFace, 1e-9);
        EXPECT_EQ(rig.session.frames().frame()->mounted->z, rig.touched->z);
    }
}

TEST(FaceProbe, AnAlarmStopsEverythingAndSaysWhatToCheck)
{
    const struct {
        const char *name;
        double faceZ;
        const char *says;
        const char *lastSent;
    } rows[] = {
        // The default origin puts work Z 0 at machine Z -1; the probe searches 2 mm below.
        {"no contact", -4, "プローブが面に触れませんでした", "G38.2 Z-2.000 F100.000"},
        // Above home: touching before the probe moves.
        {"touching at the start", 0.5, "プローブが最初から触れています", "G38.2 Z-2.000 F100.000"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProbeRig rig(faceAt(row.faceZ));
        // Mapping is asked for as well, so that a probe that went on after the alarm would show up
        // as further lines sent.
        ASSERT_TRUE(rig.probe.touchOffAndMap({}, {}));
        ASSERT_TRUE(rig.ended());
        ASSERT_EQ(rig.failures.size(), 1);
        EXPECT_TRUE(rig.failures.first().startsWith(QString::fromUtf8(row.says))) << rig.failures.first().toStdString();
        EXPECT_TRUE(rig.failures.first().contains(QStringLiteral("原点復帰")));
        // Gives any line still to come the time to be sent before the last one is looked at.
        test::spin(300);
        EXPECT_EQ(rig.sent.last(), row.lastSent);
        EXPECT_TRUE(rig.sim().alarmed());
        EXPECT_FALSE(rig.touched);
        // Nothing may be saved after an alarm. The check also needs that no origin file is there
        // when the test starts.
        EXPECT_FALSE(loadOrigin());
        EXPECT_FALSE(QFile::exists(faceMapPath()));
    }
}

TEST(FaceProbe, RefusedWithoutAMountedFrame)
{
    ProbeRig unmounted(faceAt(-1), {}, false);
    ProbeRig homedOnly(faceAt(-1), {}, false);
    ASSERT_TRUE(homedOnly.run({"$H"}));
    for (ProbeRig *rig : {&unmounted, &homedOnly}) {
        // The homing line sent by run() was recorded too, and would look like something the probe
        // had sent.
        rig->sent.clear();
        // The simulator's own count also catches a line that reached it without passing through
        // the streamer.
        const int before = rig->sim().linesExecuted();
        EXPECT_FALSE(rig->probe.touchOff({}));
        EXPECT_FALSE(rig->probe.mapFace({}, {}));
        // Each refusal returns false and reports one failure during the call itself; nothing is
        // waited for here.
        ASSERT_EQ(rig->failures.size(), 2);
        EXPECT_NE(rig->failures.first(), QString());
        EXPECT_TRUE(rig->sent.isEmpty());
        EXPECT_EQ(rig->sim().linesExecuted(), before);
    }
    EXPECT_TRUE(homedOnly.failures.first().contains(QStringLiteral("印材の取り付け")));
}

TEST(FaceProbe, MapOfATiltedFaceFollowsItAndIsSaved)
{
    // 0.2 mm across 15 mm in X, 0.1 mm in Y, with a slight bow, about the seal's centre.
    SimulatedFace face = faceAt(-1.3131);
    face.tiltXDegrees = degreesFor(0.2, 15);
    face.tiltYDegrees = -degreesFor(0.1, 15);
    face.bowMm = 0.01;
    face.bowRadiusMm = 7.5;
    ProbeRig rig(face);
    FaceArea area;
    area.sizeMm = 15;
    ASSERT_TRUE(rig.probe.touchOffAndMap({}, area));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(rig.failures.isEmpty()) << rig.failures.join('\n').toStdString();
    ASSERT_TRUE(rig.map && rig.touched);
    EXPECT_EQ(rig.map->rows(), 3);
    EXPECT_EQ(rig.map->columns(), 3);
    // Inside the outline with the margin: corners at 7.5 - 1.5 mm from the centre.
    EXPECT_NEAR(std::hypot(rig.map->xs.back(), rig.map->ys.back()), 6, 0.002);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double x = rig.map->xs[std::size_t(c)], y = rig.map->ys[std::size_t(r)];
            // Rows run along Y and columns along X. Heights are relative to the face under X0 Y0,
            // which is why the height at 20, 20 is subtracted.
            EXPECT_NEAR(rig.map->height(r, c), face.heightAt(20 + x, 20 + y) - face.heightAt(20, 20), 0.005)
                << "X" << x << " Y" << y;
        }
    EXPECT_EQ(rig.map->frame.z, rig.touched->z);
    // Read back from the file for the new origin, to show that the map was saved under the frame
    // it was measured in.
    const std::optional<FaceMap> kept = loadFaceMapFor(*rig.touched);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->heights.size(), 9u);
    EXPECT_NEAR(kept->spread(), rig.map->spread(), 0.001);
    // The two tilts of about 0.764 and 0.382 degrees combine to about 0.854.
    EXPECT_NEAR(rig.map->tiltDegrees(), std::hypot(face.tiltXDegrees, face.tiltYDegrees), 0.05);
}

TEST(FaceProbe, TravelsAboveTheHighestPointSoFarAndNeverLower)
{
    // Home far above the face, so that the travel height is free to rise.
    const Origin origin{QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("10")};
    SimulatedFace face = faceAt(-10.2);
    face.tiltXDegrees = 2;
    face.tiltYDegrees = 1;
    ProbeRig rig(face, origin);
    ProbeSettings settings;
    settings.clearanceMm = 1;
    settings.maxBelowFaceMm = 1;
    FaceArea area;
    area.sizeMm = 16;
    area.square = true;
    area.rows = 4;
    area.columns = 3;
    ASSERT_TRUE(rig.probe.touchOffAndMap(settings, area));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(rig.failures.isEmpty()) << rig.failures.join('\n').toStdString();
    ASSERT_TRUE(rig.map);
    // Half of the 16 mm square less the 1.5 mm margin: 8 - 1.5 = 6.5.
    EXPECT_NEAR(rig.map->xs.front(), -6.5, 1e-9);
    EXPECT_NEAR(rig.map->ys.back(), 6.5, 1e-9);
    // The map's moves start at the first "G0 X.. Y.." after the touch-off's "G92".
    qsizetype start = 0;
    while (start < rig.sent.size() && !rig.sent[start].startsWith(QLatin1String("G92 ")))
        ++start;
    ASSERT_LT(start, rig.sent.size());
    // The touch-off point at work Z 0 is the first known height, so the first travel must already
    // clear it.
    double highest = 0, last = -1e9;
    int points = 0;
    for (qsizetype i = start + 1; i + 1 < rig.sent.size(); ++i) {
        const QString &line = rig.sent[i];
        // Only a Z move directly followed by an X/Y move is a travel; other rises and descents are
        // skipped.
        if (!line.startsWith(QLatin1String("G0 Z")) || !rig.sent[i + 1].startsWith(QLatin1String("G0 X")))
            continue;
        const double travel = line.mid(4).toDouble();
        EXPECT_GE(travel, highest + settings.clearanceMm - 1e-9) << line.toStdString();
        EXPECT_GE(travel, last);
        last = travel;
        const QStringList xy = rig.sent[i + 1].mid(4).split(QStringLiteral(" Y"));
        // The return ends the loop, so no grid point may lie at X0 Y0. Four rows spread evenly
        // from -6.5 to 6.5 have none at Y 0.
        if (xy[0].toDouble() == 0 && xy[1].toDouble() == 0)
            break; // back over the centre: done
        // Raised only after the check above, so each travel is held against the points visited
        // before it.
        highest = std::max(highest, rig.map->heightAt(xy[0].toDouble(), xy[1].toDouble()));
        ++points;
    }
    EXPECT_EQ(points, 12);
    // At 6.5 mm, 2 and 1 degrees raise the highest corner by about 0.227 + 0.113 = 0.34 mm.
    EXPECT_GT(last, settings.clearanceMm + 0.1); // it did rise over the tilted face
}

TEST(FaceProbe, AStopOrADroppedLinkDuringProbingLeavesNoMap)
{
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "link dropped" : "stopped");
        ProbeRig rig(faceAt(-1.2), {}, true, true);
        ProbeSettings settings;
        settings.seekFeed = 30; // slow enough to be caught at it
        ASSERT_TRUE(rig.probe.touchOffAndMap(settings, {}));
        ASSERT_TRUE(waitFor([&] { return !rig.sent.isEmpty() && rig.sent.last().startsWith(QLatin1String("G38.2")); }, 30000));
        // At 30 mm/min the tip goes 0.1 mm at most in these 200 ms.
        test::spin(200);
        ASSERT_TRUE(rig.probe.running());
        if (drop)
            rig.session.disconnectLink();
        else
            rig.probe.stop();
        ASSERT_TRUE(rig.ended());
        EXPECT_FALSE(rig.succeeded);
        EXPECT_FALSE(rig.probe.running());
        EXPECT_FALSE(rig.map);
        EXPECT_FALSE(QFile::exists(faceMapPath()));
        // The simulator is reached through the session's link, so it is only examined in the case
        // that keeps the link.
        if (!drop) {
            EXPECT_TRUE(rig.failures.first().startsWith(QStringLiteral("停止しました")));
            // The stop's hold and reset reached the controller: it no longer moves.
            EXPECT_TRUE(waitFor([&] { return !rig.sim().busy() && rig.sim().resets() > 0; }, 10000));
        }
    }
}

} // namespace hanko

namespace hanko {

TEST(FaceProbe, FoilOnTheFaceIsTakenOffTheTouchOffAndEveryPoint)
{
    // The face 0.6 mm below the declared one, under 0.015 mm of foil the probe touches.
    ProbeRig rig(faceAt(-1.6 + 0.015));
    ProbeSettings settings;
    settings.foilMm = 0.015;
    FaceArea area;
    area.sizeMm = 12;
    ASSERT_TRUE(rig.probe.touchOffAndMap(settings, area));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(rig.failures.isEmpty()) << rig.failures.join('|').toStdString();
    ASSERT_TRUE(rig.touched && rig.map);
    // The contact at -1.585 comes on the step at -1.588. Less the foil that is -1.603, and the
    // origin holds it as a positive 1.603.
    EXPECT_NEAR(rig.touched->z.toDouble(), 1.6, kStep + 1e-9);
    // The face is flat, so foil taken off the touch-off but not the points, or the reverse, would
    // leave 0.015 here, well over one step.
    for (double h : rig.map->heights)
        EXPECT_NEAR(h, 0, kStep + 1e-9);
    // Work Z 0 is the face under the foil.
    ASSERT_TRUE(rig.run({"G0 X0 Y0", "G0 Z0"}));
    EXPECT_NEAR(rig.sim().machineZ(), -1.6, kStep + 1e-9);
}

} // namespace hanko

namespace hanko {

TEST(FaceProbe, ANewBitsTouchOffKeepsTheMapOfTheMountInItsNewFrame)
{
    const double tilt = degreesFor(0.2, 15);
    SimulatedFace face = faceAt(-1.5);
    face.tiltXDegrees = tilt;
    ProbeRig rig(face);
    FaceArea area;
    area.sizeMm = 15;
    ASSERT_TRUE(rig.probe.touchOffAndMap({}, area));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(rig.map && rig.touched);
    const FaceMap first = *rig.map;
    // A bit 0.3 mm longer: the face comes 0.3 mm nearer in machine Z.
    face.z += 0.3;
    rig.sim().setFace(face);
    // Without this ended() would return at once on the first run's success.
    rig.succeeded = false;
    rig.touched.reset();
    ASSERT_TRUE(rig.probe.touchOff({}));
    ASSERT_TRUE(rig.ended());
    ASSERT_TRUE(rig.failures.isEmpty()) << rig.failures.join('|').toStdString();
    ASSERT_TRUE(rig.touched);
    EXPECT_NEAR(rig.touched->z.toDouble(), first.frame.z.toDouble() - 0.3, kStep + 1e-3);
    // Found under the new origin although only a touch-off was run, so the touch-off itself has to
    // carry the saved map over.
    const std::optional<FaceMap> kept = loadFaceMapFor(*rig.touched);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->heights.size(), first.heights.size());
    // The new touch-off makes the face under X0 Y0 the zero, so each height moves by the first
    // map's height there and the shape stays the same.
    for (size_t i = 0; i < first.heights.size(); ++i)
        EXPECT_NEAR(kept->heights[i], first.heights[i] - first.heightAt(0, 0), 1e-9);
}

} // namespace hanko
