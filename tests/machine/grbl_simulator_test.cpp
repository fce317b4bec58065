#include <gtest/gtest.h>

#include <deque>

#include "machine/grbl_simulator.h"
#include "machine/motion_planner.h"
#include "machine_test_util.h"

using namespace hanko;

using Console = test::SimConsole;

TEST(GrblSimulator, StartsLockedUntilHomed)
{
    Console c;
    c.sim.powerOn();
    EXPECT_EQ(c.lines(), (QList<QByteArray>{"Grbl 1.1h ['$' for help]", "[MSG:'$H'|'$X' to unlock]"}));
    EXPECT_EQ(c.send("G0 X1\r"), QList<QByteArray>{"error:9"});
    const QList<QByteArray> settings = c.send("$$\r");
    EXPECT_EQ(settings.first(), "$0=10");
    EXPECT_TRUE(settings.contains("$22=1"));
    EXPECT_EQ(settings.last(), "ok");
    EXPECT_EQ(c.send("$H\r"), QList<QByteArray>{"ok"});
    EXPECT_FALSE(c.sim.alarmed());
}

TEST(GrblSimulator, AnswersEachLineAsGrblDoes)
{
    struct Case {
        const char *line;
        const char *reply;
    };
    const Case cases[] = {
        {"G1 X1", "error:22"}, // no feed yet
        {"S850", "ok"},
        {"F500", "ok"},
        {"M3", "ok"},
        {"(1honbori-1)", "ok"},
        {"", "ok"},
        {"G92 X-20 Y-20Z1", "ok"},
        {"G0 X0 Y0", "ok"},
        {"G00 X0.125 Y-0.025", "ok"},
        {"g01 z-0.5 f300 ; lower case and a comment", "ok"},
        {"G0X0Y0", "ok"},
        {"G92", "error:26"},
        {"G0 X1 X2", "error:25"},
        {"G0 Q1", "error:20"},
        {"G0 X1.2.3", "error:1"},
        {"G1.5 X1", "error:23"},
        {"G0 X", "error:2"},
        {"$Q", "error:2"},
        {"M5", "ok"},
    };
    Console c;
    c.sim.powerOn();
    c.send("$H\r");
    for (const Case &k : cases)
        EXPECT_EQ(c.send(QByteArray(k.line) + "\r"), QList<QByteArray>{k.reply}) << k.line;
    // The G92 made the home position (-20, -20, 1) in work coordinates.
    EXPECT_DOUBLE_EQ(c.sim.machineX(), 20);
    EXPECT_DOUBLE_EQ(c.sim.machineY(), 20);
    EXPECT_DOUBLE_EQ(c.sim.workZ(), -0.5);
    EXPECT_FALSE(c.sim.spindleOn());
    EXPECT_DOUBLE_EQ(c.sim.spindleSpeed(), 850);
    // An overlong line is refused whole.
    EXPECT_EQ(c.send("G0 X" + QByteArray(100, '1') + "\r"), QList<QByteArray>{"error:11"});
    // Homing can be switched off, as on a real controller.
    EXPECT_EQ(c.send("$22=0\r"), QList<QByteArray>{"ok"});
    EXPECT_EQ(c.send("$H\r"), QList<QByteArray>{"error:5"});
}

TEST(GrblSimulator, RealTimeMovesTakeTheirTimeAndResetStopsThem)
{
    Console c(true);
    c.sim.powerOn();
    c.sim.receive("$X\rF600\r");
    // 15 planner blocks are answered at once; the 16th waits for the first move.
    QByteArray moves;
    for (int i = 1; i <= 16; ++i)
        moves += "G1 X" + QByteArray::number(i) + "\r";
    c.out.clear();
    c.sim.receive(moves);
    EXPECT_EQ(c.lines().size(), 15);
    EXPECT_TRUE(c.sim.busy());
    EXPECT_DOUBLE_EQ(c.sim.machineX(), 0);
    // 1 mm at 600 mm/min: 0.1 s plus the acceleration.
    EXPECT_TRUE(test::waitFor([&] { return c.lines().size() == 16; }, 2000));
    EXPECT_GE(c.sim.machineX(), 1);
    EXPECT_TRUE(c.sim.busy());
    // A reset in motion loses the position: alarm, banner, locked.
    c.out.clear();
    c.sim.receive(QByteArray(1, char(24)));
    EXPECT_EQ(c.lines().first(), "ALARM:3");
    EXPECT_TRUE(c.sim.alarmed());
    EXPECT_FALSE(c.sim.busy());
    EXPECT_EQ(c.sim.resets(), 1);
}

TEST(GrblSimulator, AResetForgetsTheOffsetAndOneDuringHomingAlarms)
{
    Console c(true);
    c.sim.powerOn();
    c.sim.receive("$X\rG92 X-5 Y-6 Z1\r");
    EXPECT_DOUBLE_EQ(c.sim.machineX() - c.sim.workX(), 5);
    // At rest a reset keeps the position and the unlock, but not G92.
    c.out.clear();
    c.sim.receive(QByteArray(1, char(24)));
    EXPECT_FALSE(c.sim.alarmed());
    EXPECT_DOUBLE_EQ(c.sim.machineX() - c.sim.workX(), 0);
    EXPECT_DOUBLE_EQ(c.sim.machineZ() - c.sim.workZ(), 0);
    // A reset during the homing cycle: ALARM:6, locked again until "$X" or "$H".
    c.sim.receive("$H\r");
    ASSERT_TRUE(c.sim.busy());
    c.out.clear();
    c.sim.receive(QByteArray(1, char(24)));
    EXPECT_EQ(c.lines().value(0), "ALARM:6");
    EXPECT_TRUE(c.sim.alarmed());
    EXPECT_EQ(c.send("G0 X1\r"), QList<QByteArray>{"error:9"});
    EXPECT_EQ(c.send("$X\r"), (QList<QByteArray>{"[MSG:Caution: Unlocked]", "ok"}));
    EXPECT_FALSE(c.sim.alarmed());
}

TEST(GrblSimulator, TheReceiveBufferOverflowsAndHoldFreezesTheMotion)
{
    Console c(true);
    c.sim.powerOn();
    c.sim.receive("$X\rF60\r");
    // The planner fills; what follows waits in the 128-byte buffer, and what
    // does not fit is lost, as on the real controller.
    QByteArray moves;
    for (int i = 1; i <= 15; ++i)
        moves += "G1 X" + QByteArray::number(i) + "\r";
    c.sim.receive(moves);
    EXPECT_EQ(c.sim.rxOverflows(), 0);
    // Like GRBL, the line waiting for room in the planner has left the buffer.
    c.sim.receive("G1 X16" + QByteArray(54, ' ') + "\r"); // 61 bytes
    c.sim.receive("G1 X17" + QByteArray(54, ' ') + "\r");
    c.sim.receive("G1 X18" + QByteArray(54, ' ') + "\r");
    EXPECT_EQ(c.sim.rxOverflows(), 0);
    EXPECT_EQ(c.sim.rxPeak(), 122);
    c.sim.receive("G1 X19\r"); // 5 of its 7 bytes fit
    EXPECT_EQ(c.sim.rxPeak(), GrblSimulator::kRxBuffer - 1);
    EXPECT_EQ(c.sim.rxOverflows(), 2);
    // Status reports say so, and the real-time bytes never enter the buffer.
    QList<QByteArray> report = c.send("?");
    ASSERT_EQ(report.size(), 1);
    EXPECT_TRUE(report[0].startsWith("<Run|MPos:")) << report[0].constData();
    EXPECT_TRUE(report[0].contains("|Bf:0,0|")) << report[0].constData();
    EXPECT_TRUE(report[0].contains("|WCO:0.000,0.000,0.000")) << report[0].constData();
    // Feed hold: the tool brakes ("Hold:1"), comes to rest ("Hold:0") and stays there until "~".
    c.sim.receive("!");
    EXPECT_TRUE(c.sim.held());
    report = c.send("?");
    EXPECT_TRUE(report.value(0).startsWith("<Hold:1|")) << report.value(0).constData();
    ASSERT_TRUE(test::waitFor([&] { return c.send("?").value(0).startsWith("<Hold:0|"); }, 3000));
    report = c.send("?");
    const QByteArray at = report.value(0).mid(report.value(0).indexOf("MPos:"), 24);
    test::spin(150);
    EXPECT_TRUE(c.send("?").value(0).contains(at));
    c.sim.receive("~");
    EXPECT_FALSE(c.sim.held());
    EXPECT_TRUE(test::waitFor([&] { return !c.send("?").value(0).contains(at); }, 3000));
}

TEST(GrblSimulator, RealTimeTakesTheTimeThePlannerEstimates)
{
    Console c(true);
    c.sim.powerOn();
    c.sim.receive("$X\r");
    // Collinear pieces, corners, a plunge, a rapid and a dwell: every rule of
    // the planner has its part.
    QStringList program = {"F1000", "G1 Z-0.2 F300"};
    for (int i = 1; i <= 10; ++i)
        program << QStringLiteral("G1 X%1 F1000").arg(i * 0.5, 0, 'f', 1);
    program << "G1 Y3" << "G1 X2 Y5" << "G4 P0.2" << "G1 X0 Y0" << "G0 Z1" << "G0 X3 Y3";
    // Fed as a fast stream feeds it: the receive buffer kept full.
    std::deque<qsizetype> inFlight;
    qsizetype bytes = 0;
    int oks = 0, next = 0;
    QObject::connect(&c.sim, &GrblSimulator::reply, [&](const QByteArray &b) { oks += int(b.count("ok\r\n")); });
    auto feed = [&] {
        for (; oks > 0 && !inFlight.empty(); --oks) {
            bytes -= inFlight.front();
            inFlight.pop_front();
        }
        while (next < program.size() && bytes + program[next].size() + 1 < GrblSimulator::kRxBuffer) {
            const QByteArray line = program[next++].toLatin1() + "\r";
            inFlight.push_back(line.size());
            bytes += line.size();
            c.sim.receive(line);
        }
        return next == program.size() && inFlight.empty() && !c.sim.busy();
    };
    ASSERT_TRUE(test::waitFor(feed, 60000));
    const double planned = plannedTotal(program, ControllerSettings{});
    EXPECT_GT(planned, 1.0);
    // The simulator's own clock of the motion (not the wall clock), which a
    // host too slow to keep its planner fed could only make longer.
    EXPECT_NEAR(c.sim.motionSeconds(), planned, 0.03 * planned);
}
