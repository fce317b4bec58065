#include <gtest/gtest.h>

#include "qt_print.h"

#include <deque>

#include "base/hanko_error.h"
#include "laser_designs.h"
#include "machine/controller_settings.h"
#include "machine/grbl_simulator.h"
#include "machine/laser_simulation.h"
#include "machine/motion_planner.h"
#include "nc/laser_program.h"
#include "nc/nc_program.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A simulator in laser mode, homed, that keeps what it answers.
struct LaserConsole {
    explicit LaserConsole(bool realTime = false) : sim(realTime)
    {
        QObject::connect(&sim, &GrblSimulator::reply, [this](const QByteArray &b) { out += b; });
        sim.powerOn();
        sim.receive("$32=1\r$X\r");
        out.clear();
    }
    QByteArray send(const QByteArray &line)
    {
        out.clear();
        sim.receive(line + "\r");
        return out.trimmed();
    }
    GrblSimulator sim;
    QByteArray out;
};

// Feeds a program as a fast stream does, keeping the receive buffer full;
// true once every line is answered and the motion has ended.
bool stream(GrblSimulator &sim, const QStringList &program, QByteArray &replies)
{
    std::deque<qsizetype> inFlight;
    qsizetype bytes = 0;
    int answered = 0, next = 0;
    QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) {
        replies += b;
        answered += int(b.count("ok\r\n") + b.count("error:"));
    });
    auto feed = [&] {
        for (; answered > 0 && !inFlight.empty(); --answered) {
            bytes -= inFlight.front();
            inFlight.pop_front();
        }
        while (next < program.size() && bytes + program[next].size() + 1 < GrblSimulator::kRxBuffer) {
            const QByteArray line = program[next++].toLatin1() + "\r";
            inFlight.push_back(line.size());
            bytes += line.size();
            sim.receive(line);
        }
        return next == program.size() && inFlight.empty() && !sim.busy();
    };
    return test::waitFor(feed, 120000);
}

// A small frameless design: six rows of alternate three-cell strokes, so that
// each raster line switches its power a dozen times.
SealDocument comb()
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    for (int y = 118; y < 124; ++y)
        for (int x = 100; x < 140; ++x)
            doc.design.strokes.at(x, y) = (x / 3) % 2;
    doc.design.render();
    return doc;
}

} // namespace

TEST(LaserMode, TheSimulatorRunsLaserProgramsWithTheLaserOffWhereverItShouldBe)
{
    for (const test::LaserDesign &d : test::laserDesigns()) {
        for (const bool stamp : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (stamp ? " stamp" : " seal"));
            LaserSettings s = test::laserSettingsFor(d);
            s.kind = stamp ? LaserKind::Stamp : LaserKind::Seal;
            s.passes = 2;
            s.zStepMm = 0.1;
            const QStringList program = buildLaserProgram(d.doc.design, s);
            LaserConsole c;
            int oks = 0;
            for (const QString &line : program) {
                const QByteArray reply = c.send(line.toLatin1());
                ASSERT_EQ(reply, "ok") << qPrintable(line);
                ++oks;
                // At rest between lines M4 burns nothing.
                ASSERT_EQ(c.sim.laserOutput(), 0) << qPrintable(line);
            }
            EXPECT_EQ(oks, program.size());
            const QList<GrblSimulator::LaserMove> &moves = c.sim.laserMoves();
            ASSERT_GT(moves.size(), 100);
            bool burned = false;
            for (qsizetype i = 0; i < moves.size(); ++i) {
                const GrblSimulator::LaserMove &m = moves[i];
                if (m.rapid) {
                    ASSERT_EQ(m.power, 0) << "a G0 burns, move " << i;
                    // Every line ends with its overscan at S0 before the travel.
                    if (i > 0) {
                        ASSERT_TRUE(moves[i - 1].rapid || moves[i - 1].power == 0) << "move " << i;
                    }
                } else {
                    ASSERT_TRUE(m.dynamicPower) << "M4 only";
                    burned = burned || m.power > 0;
                }
            }
            EXPECT_TRUE(burned);
            EXPECT_FALSE(c.sim.spindleOn());
            EXPECT_EQ(c.sim.laserOutput(), 0);
            EXPECT_EQ(c.sim.machineX(), 0);
            EXPECT_EQ(c.sim.machineY(), 0);
        }
    }
}

TEST(LaserMode, SettingsAreReportedAndTheLaserGoesOutOnHoldPauseAndReset)
{
    LaserConsole c(true);
    const QByteArray settings = c.send("$$");
    for (const char *line : {"$30=1000", "$31=0", "$32=1"})
        EXPECT_TRUE(settings.contains(line)) << line;
    EXPECT_EQ(c.send("$120=5"), "ok"); // a slow machine: two seconds to reach the feed
    // M3 burns at rest in G1 mode, never in G0 mode.
    EXPECT_EQ(c.send("G0 M3 S400"), "ok");
    EXPECT_EQ(c.sim.laserOutput(), 0);
    EXPECT_EQ(c.send("G1 F600"), "ok");
    EXPECT_EQ(c.sim.laserOutput(), 400);
    EXPECT_EQ(c.send("M5"), "ok");
    // M4 burns nothing at rest; a pause in the program puts it out.
    EXPECT_EQ(c.send("M4 S800"), "ok");
    EXPECT_EQ(c.sim.laserOutput(), 0);
    c.sim.receive("G1 X1\rM0\r");
    ASSERT_TRUE(test::waitFor([&] { return c.sim.programPaused(); }, 10000));
    EXPECT_EQ(c.sim.laserOutput(), 0);
    c.sim.receive("~");
    // Under M4 the power follows the speed: below the full S while the
    // machine speeds up from rest, the full S at the feed, never above it.
    c.sim.receive("G1 X31\r");
    EXPECT_LT(c.sim.laserOutput(), 800);
    double highest = 0;
    ASSERT_TRUE(test::waitFor([&] {
        const double out = c.sim.laserOutput();
        highest = std::max(highest, out);
        return out >= 799.999;
    }, 10000));
    EXPECT_LE(highest, 800.0 + 1e-9);
    // A hold puts it out, the resume lights it again, a reset puts it out for good.
    c.sim.receive("!");
    EXPECT_EQ(c.sim.laserOutput(), 0);
    c.sim.receive("~");
    EXPECT_GT(c.sim.laserOutput(), 0);
    c.sim.receive(QByteArray(1, '\x18'));
    EXPECT_EQ(c.sim.laserOutput(), 0);
    EXPECT_FALSE(c.sim.spindleOn());
}

TEST(LaserMode, ThePlannerRunsThroughPowerChangesAsTheSimulatorDoes)
{
    const SealDocument doc = comb();
    LaserSettings s;
    s.feed = 1200;
    const QStringList program = buildLaserProgram(doc.design, s);
    ControllerSettings laser;
    laser.laserMode = true;
    EXPECT_EQ(ControllerSettings::fromListing(QStringLiteral("$32=1\n$120=500")), laser);
    const double planned = plannedTotal(program, laser);
    // Without laser mode each power change stops the machine.
    EXPECT_GT(plannedTotal(program), 1.5 * planned);

    LaserConsole c(true);
    QByteArray replies;
    ASSERT_TRUE(stream(c.sim, program, replies));
    EXPECT_FALSE(replies.contains("error"));
    EXPECT_GT(planned, 0.5);
    EXPECT_NEAR(c.sim.motionSeconds(), planned, 0.03 * planned);
}

TEST(LaserSimulation, AOneCellSpotPredictsTheImpressionAndAWideOneLosesThinStrokes)
{
    for (const test::LaserDesign &d : test::laserDesigns()) {
        for (const bool stamp : {false, true}) {
            for (const char *angle : {"0", "-45"}) {
                SCOPED_TRACE(std::string(d.name) + (stamp ? " stamp " : " seal ") + angle);
                LaserSettings s = test::laserSettingsFor(d);
                s.kind = stamp ? LaserKind::Stamp : LaserKind::Seal;
                s.angle = QString::fromLatin1(angle);
                s.mirror = stamp;
                const double cell = d.doc.design.hasFrame() ? 0.05 : 10.0 / 180;
                const CutSimulation sim =
                    simulateLaser(buildLaserProgram(d.doc.design, s), d.doc.design, s, LaserSpot{cell, 0.1, 1000});
                EXPECT_GE(sim.report.agreement, 0.99);
            }
        }
    }
    // The frameless design's one-cell line is burned (a white-text seal):
    // a spot five cells wide burns its neighbours too.
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    const test::LaserDesign &d = designs[1];
    const LaserSettings s = test::laserSettingsFor(d);
    const QStringList program = buildLaserProgram(d.doc.design, s);
    const double cell = 10.0 / 180;
    const CutSimulation fine = simulateLaser(program, d.doc.design, s, {cell, 0.1, 1000});
    const CutSimulation wide = simulateLaser(program, d.doc.design, s, {5 * cell, 0.1, 1000});
    EXPECT_LT(wide.report.agreement, fine.report.agreement - 0.01);
    EXPECT_GT(wide.report.overCutMm2, 4 * fine.report.overCutMm2);
}

TEST(LaserSimulation, AStampStandsMirroredOnItsShoulderAndPassesBurnDeeper)
{
    // A framed 10 mm design: one 2 mm block standing in the top left quarter.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 60; x < 100; ++x)
        for (int y = 60; y < 100; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
    LaserSettings s;
    s.kind = LaserKind::Stamp;
    const QStringList program = buildLaserProgram(doc.design, s);
    // On the machine (Y up) it stands in the top right quarter: the face is
    // the design mirrored left to right, not turned.
    LaserConsole c;
    for (const QString &line : program)
        c.send(line.toLatin1());
    int gaps = 0;
    for (const GrblSimulator::LaserMove &m : c.sim.laserMoves()) {
        // The runs at S0 across the block, not the overscans.
        if (m.rapid || m.power > 0 || std::fabs(m.to[0] - m.from[0]) < 1.5)
            continue;
        EXPECT_GT(std::min(m.from[0], m.to[0]), 0.5);
        EXPECT_LT(std::max(m.from[0], m.to[0]), 3.5);
        EXPECT_GT(m.from[1], 0.9);
        EXPECT_LT(m.from[1], 3.1);
        ++gaps;
    }
    EXPECT_EQ(gaps, 40); // one a row of the block

    const LaserSpot spot{0.05, 0.1, 1000};
    const CutSimulation once = simulateLaser(program, doc.design, s, spot);
    EXPECT_GE(once.report.agreement, 0.99);
    // Across the shoulder, from the block's right edge outwards: deeper each
    // cell until the ramp's 0.4 mm (8 cells) are crossed, then the full depth.
    const int j = 80 * kSimCellsPerPixel;
    double before = 0;
    for (int k = 0; k < 8; ++k) {
        const double depth = once.face.depth(100 * kSimCellsPerPixel + k * kSimCellsPerPixel, j);
        EXPECT_GT(depth, before) << k;
        before = depth;
    }
    EXPECT_NEAR(once.face.depth(112 * kSimCellsPerPixel, j), 0.1, 1e-6);
    EXPECT_EQ(once.face.depth(80 * kSimCellsPerPixel, j), 0); // the block stands

    LaserSettings twice = s;
    twice.passes = 2;
    twice.feed = 2000;
    const CutSimulation faster = simulateLaser(buildLaserProgram(doc.design, twice), doc.design, twice, spot);
    // Twice as fast burns half as deep a pass: two passes burn as deep as one.
    EXPECT_NEAR(faster.face.depth(112 * kSimCellsPerPixel, j), 0.1, 1e-6);
    EXPECT_THROW(simulateLaser(program, doc.design, s, {0, 0.1, 1000}), HankoError);
    EXPECT_THROW(simulateLaser({QStringLiteral("G1 X1 Y1")}, doc.design, s, spot), HankoError); // no feed: error:22
}
