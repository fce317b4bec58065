/*
 * Drives the simulated GRBL controller through a console and checks its probing: replies, alarms,
 * where the tool stops and what "$#" lists afterwards. It also checks the depth the simulator
 * records for moves below the face, and the device text that describes a face. A Console sets the
 * face before power-on and homing, and tests that need a tilted or domed face replace it before
 * they move. Most consoles finish their moves within send(); the real-time one has to be waited
 * for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/hanko_error.h"
#include "machine/grbl_simulator.h"
#include "machine/machine_link.h"
#include "machine_test_util.h"

using namespace hanko;

namespace {
// Homed, with a flat face at machine Z faceZ.
struct Console : test::SimConsole {
    // With realTime the homing is still running when the constructor returns, so such a test must
    // wait for it before it sends moves.
    explicit Console(bool realTime = false, double faceZ = -5) : SimConsole(realTime)
    {
        SimulatedFace face;
        face.z = faceZ;
        sim.setFace(face);
        sim.powerOn();
        send("$H\r");
    }
};

// One Z step, 0.004 mm: contact is found on whole steps, so results may lie this far from the true
// surface.
constexpr double kStep = 1.0 / 250; // $102
} // namespace

// The face lies at machine Z -5; each case starts homed at Z 0 and may move first.
TEST(SimulatorProbe, RepliesAndAlarmsAsGrbl)
{
    struct Case {
        const char *name;
        const char *before;
        const char *probe;
        QList<QByteArray> replies;
        double z; // where the tool ends
        bool alarmed;
    };
    // A probe away from the face reports the first step clear of it: -5 + 0.004 = -4.996. A miss
    // with G38.2 or G38.4 raises ALARM:5 and lists zeros, while G38.3 and G38.5 list the end point
    // with a 0 flag and no alarm. ALARM:4 means the contact was already wrong at the start, so the
    // tool stays put. A line refused with an error neither moves nor alarms.
    const Case cases[] = {
        {"toward, touches", "", "G38.2 Z-10 F100", {"[PRB:0.000,0.000,-5.000:1]", "ok"}, -5, false},
        {"toward, no error, touches", "", "G38.3 Z-10 F100", {"[PRB:0.000,0.000,-5.000:1]", "ok"}, -5, false},
        {"toward, misses", "", "G38.2 Z-4 F100", {"ALARM:5", "[PRB:0.000,0.000,0.000:0]", "ok"}, -4, true},
        {"toward, no error, misses", "", "G38.3 Z-4 F100", {"[PRB:0.000,0.000,-4.000:0]", "ok"}, -4, false},
        {"toward, touching at the start", "G0 Z-6", "G38.2 Z-7 F100", {"ALARM:4", "ok"}, -6, true},
        {"toward, no error, touching at the start", "G0 Z-6", "G38.3 Z-7 F100", {"ALARM:4", "ok"}, -6, true},
        {"away, leaves", "G0 Z-6", "G38.4 Z0 F100", {"[PRB:0.000,0.000,-4.996:1]", "ok"}, -5 + kStep, false},
        {"away, never leaves", "G0 Z-6", "G38.4 Z-5.5 F100", {"ALARM:5", "[PRB:0.000,0.000,0.000:0]", "ok"}, -5.5, true},
        {"away, no error, never leaves", "G0 Z-6", "G38.5 Z-5.5 F100", {"[PRB:0.000,0.000,-5.500:0]", "ok"}, -5.5, false},
        {"away, not touching at the start", "", "G38.4 Z-1 F100", {"ALARM:4", "ok"}, 0, true},
        {"no feed rate", "", "G38.2 Z-10", {"error:22"}, 0, false},
        {"no axis words", "", "G38.2 F100", {"error:26"}, 0, false},
        {"to where it stands", "", "G38.2 Z0 F100", {"error:33"}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Console con;
        // "G0 Z-6" goes straight through the face at -5: only probe moves stop at it, which is how
        // a case begins in contact.
        if (*c.before) {
            ASSERT_EQ(con.send(QByteArray(c.before) + "\r"), QList<QByteArray>{"ok"});
        }
        EXPECT_EQ(con.send(QByteArray(c.probe) + "\r"), c.replies);
        EXPECT_NEAR(con.sim.machineZ(), c.z, 1e-9);
        EXPECT_EQ(con.sim.alarmed(), c.alarmed);
        if (c.alarmed) { // nothing moves until unlocked
            EXPECT_EQ(con.send("G0 Z0\r"), QList<QByteArray>{"error:9"});
        }
    }
}

TEST(SimulatorProbe, ContactIsTheFirstStepOnATiltedFaceAndTheParserGoesOnFromIt)
{
    Console con;
    SimulatedFace face;
    face.z = -5;
    face.x = 10;
    face.tiltXDegrees = 1;
    face.tiltYDegrees = -0.5;
    con.sim.setFace(face);
    // The tilt turns about the point X10 Y0, so this spot is 10 mm and 4 mm away from it.
    con.send("G0 X20 Y4\r");
    const QList<QByteArray> replies = con.send("G38.2 Z-10 F100\r");
    ASSERT_EQ(replies.size(), 2);
    // -5 + 0.1746 - 0.0349 is about -4.8604. In steps of 0.004 from Z 0 the first position at or
    // below that is -4.864.
    const double surface = -5 + std::tan(std::numbers::pi / 180) * 10 + std::tan(-0.5 * std::numbers::pi / 180) * 4;
    EXPECT_LE(con.sim.machineZ(), surface);
    EXPECT_GT(con.sim.machineZ(), surface - kStep);
    EXPECT_EQ(replies[0], "[PRB:20.000,4.000," + QByteArray::number(con.sim.machineZ(), 'f', 3) + ":1]");
    // The rest of the probe move is dropped: a relative move goes on from the contact.
    con.send("G91 G0 Z1\r");
    // Had the parser kept the target of the probe line, this move would go to -9 instead.
    EXPECT_NEAR(con.sim.machineZ(), con.sim.probePosition()[2] + 1, 1e-9);
}

// The stored probe result is overwritten by each probe that ends, with or without contact, and
// zeroed by a reset.
TEST(SimulatorProbe, OffsetsListTheLastProbeUntilAReset)
{
    Console con;
    // mid(10) skips the ten lines ahead of the probe entry: G54 to G59, G28, G30, G92 and the tool
    // length offset.
    EXPECT_EQ(con.send("$#\r").mid(10), (QList<QByteArray>{"[PRB:0.000,0.000,0.000:0]", "ok"}));
    con.send("G0 X3 Y2\rG38.2 Z-9 F100\r");
    EXPECT_EQ(con.send("$#\r").mid(10), (QList<QByteArray>{"[PRB:3.000,2.000,-5.000:1]", "ok"}));
    // A probe that ends without contact says so, at its end.
    con.send("G0 Z-1\rG38.3 Z-2 F100\r");
    EXPECT_EQ(con.send("$#\r").mid(10), (QList<QByteArray>{"[PRB:3.000,2.000,-2.000:0]", "ok"}));
    // Byte 24 is Ctrl-X, GRBL's soft reset. It acts without a line end.
    con.send(QByteArray(1, char(24)));
    EXPECT_EQ(con.send("$#\r").mid(10), (QList<QByteArray>{"[PRB:0.000,0.000,0.000:0]", "ok"}));
}

TEST(SimulatorProbe, RealTimeProbeTakesItsFeedAndAnswersAtItsEnd)
{
    Console con(true);
    ASSERT_TRUE(test::waitFor([&] { return !con.sim.homing(); }, 5000));
    // 1 mm at 300 mm/min: 0.2 s and the acceleration. A move queued first runs before it.
    con.send("G0 Z-3\rG38.2 Z-6 F300\rG0 Z0\r");
    // The first move is answered once it is queued. The probe line holds back its "ok" until it is
    // done, and the line after it has to wait as well.
    EXPECT_EQ(con.lines(), QList<QByteArray>{"ok"});
    ASSERT_TRUE(test::waitFor([&] { return con.sim.machineZ() == -3; }, 5000));
    // From Z -3 to the face at -5 is 2 mm. At 300 mm/min, or 5 mm/s, that takes 0.4 s before
    // acceleration is added, which is the bound checked below.
    const double before = con.sim.motionSeconds();
    EXPECT_TRUE(con.sim.busy());
    ASSERT_TRUE(test::waitFor([&] { return con.lines().contains("[PRB:0.000,0.000,-5.000:1]"); }, 5000));
    // GRBL is still at work on the probe line: status reports are answered meanwhile.
    EXPECT_GE(con.sim.motionSeconds() - before, 0.4);
    EXPECT_TRUE(test::waitFor([&] { return !con.sim.busy() && con.sim.machineZ() == 0; }, 5000));
    // In order: the first move, the probe's report, the probe line itself, then the move back up.
    EXPECT_EQ(con.lines(), (QList<QByteArray>{"ok", "[PRB:0.000,0.000,-5.000:1]", "ok", "ok"}));
}

TEST(SimulatorProbe, RecordsHowDeepEachMoveWentBelowTheFace)
{
    Console con(false, -1);
    SimulatedFace face;
    face.z = -1;
    face.tiltXDegrees = 2;
    con.sim.setFace(face);
    con.send("G0 X-5 Y0\rG1 Z0.5 F300\rG1 Z-1.2\rG1 X5\rG0 Z1\r");
    EXPECT_TRUE(con.lines().count("ok") == 5);
    const double rise = std::tan(2 * std::numbers::pi / 180);
    // The plunge, the pass and the way up went below; the moves above the face did not.
    ASSERT_EQ(con.sim.cutDepths().size(), 3u);
    // At X -5 the tilt lowers the face to about -1.175, so the plunge to -1.2 goes only 0.025 mm
    // deep.
    EXPECT_NEAR(con.sim.cutDepths()[0].depth, 0.2 - 5 * rise, 1e-9);
    EXPECT_NEAR(con.sim.cutDepths()[0].x, -5, 1e-9);
    // The face rises towards X 5, to about -0.825, so the level pass is deepest at its end: 0.375
    // mm.
    EXPECT_NEAR(con.sim.cutDepths()[1].depth, 0.2 + 5 * rise, 1e-9);
    EXPECT_NEAR(con.sim.cutDepths()[1].x, 5, 1e-9);
    EXPECT_NEAR(con.sim.deepestCut(), 0.2 + 5 * rise, 1e-9);
    // On a domed face a level pass is deepest in the middle, between its ends.
    Console domed(false, -1);
    SimulatedFace dome;
    dome.z = -1;
    dome.bowMm = 0.1;
    dome.bowRadiusMm = 5;
    domed.sim.setFace(dome);
    // The first move is a rapid that ends below the face, and it is recorded too: hence two
    // depths.
    domed.send("G0 X-5 Y1 Z-1.2\rG1 X5 F300\r");
    ASSERT_EQ(domed.sim.cutDepths().size(), 2u);
    EXPECT_NEAR(domed.sim.cutDepths()[1].x, 0, 1e-9);
    // At X0 Y1 the pass is 1 mm from the top of the dome, where the face has dropped 0.1 * (1/5)^2
    // = 0.004 mm, leaving a depth of 0.196.
    EXPECT_NEAR(domed.sim.cutDepths()[1].depth, 0.2 - 0.1 / 25, 1e-9);
    // Without a face nothing is ever below it.
    Console plain(false, -1000);
    // The face at -1000 is out of reach and stands for none.
    plain.send("G0 Z-20\rG1 X30 F500\r");
    EXPECT_TRUE(plain.sim.cutDepths().empty());
}

TEST(SimulatorProbe, DeviceTextSetsTheFace)
{
    struct Case {
        const char *text;
        DeviceKind kind;
        SimulatedFace face;
        const char *written;
    };
    // The text puts the tilts, then the bow and its radius, before the "@" and the point after it,
    // whereas the struct has the point right after z. Left out, the tilts, point and bow are 0 and
    // the radius is 10. Written back, tilts and point always appear, the bow only when there is
    // one.
    const Case cases[] = {
        {"sim:face=-5", DeviceKind::Simulator, {-5, 0, 0, 0, 0, 0, 10}, "sim:face=-5,0,0@0,0"},
        {"sim:realtime:face=-21.5,0.4,-0.2@20,20", DeviceKind::RealtimeSimulator, {-21.5, 20, 20, 0.4, -0.2, 0, 10},
         "sim:realtime:face=-21.5,0.4,-0.2@20,20"},
        {"sim:face=-2,0,0,0.03,7.5@1,-1", DeviceKind::Simulator, {-2, 1, -1, 0, 0, 0.03, 7.5}, "sim:face=-2,0,0,0.03,7.5@1,-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Device d = parseDevice(QString::fromLatin1(c.text));
        EXPECT_EQ(d.kind, c.kind);
        ASSERT_TRUE(d.face);
        EXPECT_EQ(*d.face, c.face);
        EXPECT_EQ(deviceText(d), QString::fromLatin1(c.written));
        EXPECT_EQ(parseDevice(deviceText(d)).face, d.face);
    }
    // Refused rather than filled in: half-given tilts or points, a tilt of 50, a bow over a radius
    // of 0, and unknown words.
    for (const char *bad : {"sim:face=", "sim:face=1,2", "sim:face=x", "sim:face=-1@2", "sim:face=-1,50,0", "sim:realtime:x",
                            "sim:face=-1,0,0,0.1,0", "simulator"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseDevice(QString::fromLatin1(bad)), HankoError);
    }
    // The bow drops the face away from its point.
    const SimulatedFace bowed{-2, 0, 0, 0, 0, 0.03, 7.5};
    // At the bow radius the whole drop applies: -2 - 0.03 = -2.03.
    EXPECT_DOUBLE_EQ(bowed.heightAt(7.5, 0), -2.03);
    EXPECT_DOUBLE_EQ(bowed.heightAt(0, 0), -2);
}
