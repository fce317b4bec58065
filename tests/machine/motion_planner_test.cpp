#include <gtest/gtest.h>

#include <numeric>

#include <QFile>
#include <cmath>

#include "base/hanko_error.h"
#include "machine/grbl_simulator.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine_test_util.h"
#include "test_support.h"

using namespace hanko;

namespace {

double sum(const std::vector<double> &v, std::size_t from = 0, std::size_t to = std::size_t(-1))
{
    const std::size_t end = std::min(to, v.size());
    return std::accumulate(v.begin() + std::ptrdiff_t(std::min(from, end)), v.begin() + std::ptrdiff_t(end), 0.0);
}

// The junction speed² of a right angle between two axes at 500 mm/s² and
// 0.010 mm: the acceleration along the bisector is 500 √2, sin(θ/2) = √½.
const double kRightAngleSqr = 500 * std::sqrt(2.0) * 0.010 * std::sqrt(0.5) / (1 - std::sqrt(0.5));

} // namespace

// Profiles worked out by hand with the simulator's settings (X, Y 1000 mm/min,
// Z 500 mm/min, 500 mm/s², $11 = 0.010 mm, 250 steps/mm).
TEST(MotionPlanner, TimesMovesAsWorkedOutByHand)
{
    const double v = 10;           // F600 in mm/s
    const double ramp = v / 500;   // 0.02 s to reach it, over 0.1 mm
    const double corner = std::sqrt(kRightAngleSqr);
    const double brake = (v - corner) / 500;
    const double brakeMm = (v * v - kRightAngleSqr) / 1000;
    struct Row {
        const char *name;
        QStringList program;
        std::vector<double> expected;
    } rows[] = {
        {"a single move, from rest to rest", {"G1 X10 F600"}, {ramp + 9.8 / v + ramp}},
        {"two collinear moves do not stop between them",
         {"G1 X5 F600", "G1 X10"},
         {ramp + 4.9 / v, 4.9 / v + ramp}},
        {"a right angle is taken at the junction-deviation speed",
         {"G1 X10 F600", "G1 Y10"},
         {ramp + (10 - 0.1 - brakeMm) / v + brake, brake + (10 - 0.1 - brakeMm) / v + ramp}},
        {"a move too short to reach its feed is a triangle", {"G1 X0.048 F600"}, {2 * std::sqrt(0.048 / 500)}},
        {"the controller moves whole steps (250 a millimetre)", {"G1 X0.05 F600"}, {2 * std::sqrt(0.052 / 500)}},
        {"a reversal stops", {"G1 X5 F600", "G1 X0"}, {2 * ramp + 4.8 / v, 2 * ramp + 4.8 / v}},
        {"a rapid runs at the axis's maximum rate",
         {"G0 Z1"},
         {2 * (500.0 / 60 / 500) + (1 - (500.0 / 60) * (500.0 / 60) / 500) / (500.0 / 60)}},
        {"a feed beyond the axis's maximum rate is held to it",
         {"G1 Z1 F1000"},
         {2 * (500.0 / 60 / 500) + (1 - (500.0 / 60) * (500.0 / 60) / 500) / (500.0 / 60)}},
        {"a dwell waits for the motion and stands still",
         {"G1 X5 F600", "G4 P0.5", "G1 X10"},
         {2 * ramp + 4.8 / v, 0.5, 2 * ramp + 4.8 / v}},
        {"the spindle waits for the motion", {"G1 X5 F600", "M3 S850", "G1 X10"},
         {2 * ramp + 4.8 / v, 0, 2 * ramp + 4.8 / v}},
        {"comments, settings and lines the controller refuses take no time",
         {"(1honbori-1)", "$H", "G1 Xabc", "G1 X0.001 F600", "G92 X-20 Y-20", "M3"},
         {0, 0, 0, 0, 0, 0}},
        {"G92 moves the origin, not the tool", {"G92 X5", "G1 X15 F600"}, {0, ramp + 9.8 / v + ramp}},
    };
    for (const Row &row : rows) {
        const std::vector<double> t = plannedLineTimes(row.program);
        ASSERT_EQ(t.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], row.expected[i], 1e-9) << row.name << ", line " << i + 1;
    }
}

// Every kind of profile, its ramps worked out as Δv / a. The triangles that
// start and end at different speeds are where a swapped ramp length shows.
TEST(MotionPlanner, ProfilesOfEveryShape)
{
    struct Row {
        const char *name;
        double mm, v0, v1, nominal, a, expected;
    } rows[] = {
        {"accelerating all the way (to √18, short of the exit allowed)", 0.45, 3, 5, 10, 10, (std::sqrt(18.0) - 3) / 10},
        {"braking all the way", 0.4, 3, 1, 10, 10, (3 - 1) / 10.0},
        {"trapezoid", 10, 0, 2, 4, 10, 4 / 10.0 + (10 - 0.8 - 0.6) / 4 + 2 / 10.0},
        {"symmetric triangle", 0.1, 0, 0, 10, 10, 2 * std::sqrt(0.05 / 5)},
        // Braking over 0.45 mm from √10 to 1, speeding up from 3 over the other 0.05.
        {"triangle entered fast", 0.5, 3, 1, 10, 10, (std::sqrt(10.0) - 3) / 10 + (std::sqrt(10.0) - 1) / 10},
        // Speeding up over 0.45 mm from 1 to √10, braking to 3 over the other 0.05.
        {"triangle left fast", 0.5, 1, 3, 10, 10, (std::sqrt(10.0) - 1) / 10 + (std::sqrt(10.0) - 3) / 10},
    };
    for (const Row &row : rows)
        EXPECT_NEAR(profileSeconds(row.mm, row.v0 * row.v0, row.v1 * row.v1, row.nominal * row.nominal, row.a),
                    row.expected, 1e-12)
            << row.name;

    // Through the planner at 10 mm/s²: 0.1 mm then 0.2 mm straight on. The
    // second must stop at its end, so it may be entered at up to √(2·10·0.2) = 2;
    // the first reaches only √(2·10·0.1) = √2 and leaves at that; the second
    // peaks at √3 (braking over 0.15 mm) and stops.
    const std::vector<double> t =
        plannedLineTimes({"G1 X0.1 F600", "G1 X0.3"}, ControllerSettings{}.withAcceleration(10));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], std::sqrt(2.0) / 10, 1e-9);
    EXPECT_NEAR(t[1], (std::sqrt(3.0) - std::sqrt(2.0)) / 10 + std::sqrt(3.0) / 10, 1e-9);
}

TEST(MotionPlanner, TheLookAheadOfAFullPlannerBoundsTheSpeed)
{
    // 100 collinear moves of 0.1 mm at 10 mm/s²: with unlimited look-ahead the
    // tool would reach 10 mm/s; the planner sees 15 moves (1.5 mm) ahead and
    // must be able to stop at their end, so in the middle it runs between
    // √(2 a 1.4) and √(2 a 1.5).
    QStringList program;
    for (int i = 1; i <= 100; ++i)
        program << QStringLiteral("G1 X%1 F600").arg(i * 0.1, 0, 'f', 1);
    const std::vector<double> t = plannedLineTimes(program, ControllerSettings{}.withAcceleration(10));
    for (std::size_t i = 30; i < 70; ++i) {
        EXPECT_GT(t[i], 0.1 / std::sqrt(2 * 10 * 1.5)) << i;
        EXPECT_LT(t[i], 0.1 / std::sqrt(2 * 10 * 1.4)) << i;
    }
    EXPECT_GT(sum(t), 2.0); // the time without a bound on the look-ahead
}

TEST(MotionPlanner, TheHeadIsPlannedToStopAtTheLastBlockItSees)
{
    ControllerSettings s;
    const double o[3] = {0, 0, 0}, a[3] = {10, 0, 0}, b[3] = {10, 10, 0};
    const auto first = planMove(o, a, 600, false, nullptr, s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->maxEntrySqr, 0); // from an empty planner: from rest
    const auto second = planMove(a, b, 600, false, &*first, s);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->maxEntrySqr, kRightAngleSqr, 1e-9);
    const PlannerBlock both[] = {*first, *second};
    double exit = -1;
    headSeconds(both, 2, 0, exit);
    EXPECT_NEAR(exit, kRightAngleSqr, 1e-9);
    headSeconds(both, 1, 0, exit);
    EXPECT_EQ(exit, 0);
    EXPECT_FALSE(planMove(o, o, 600, false, nullptr, s)); // no step, no move
}

// A pixel outline's staircase: 100 moves of 0.06 mm (15 steps) at F300, a right
// angle at every corner, so every move is short of its feed or barely reaches
// it. The times are GRBL 1.1h's own (its parser, planner and step generator,
// counted from its stepper timer) with the simulator's settings.
TEST(MotionPlanner, AStaircaseOfStepSizedMovesTakesWhatGrblTakes)
{
    QStringList program;
    for (int i = 0; i < 50; ++i)
        program << QStringLiteral("G1 X%1 Y%2 F300").arg(0.06 * (i + 1), 0, 'f', 2).arg(0.06 * i, 0, 'f', 2)
                << QStringLiteral("G1 X%1 Y%1").arg(0.06 * (i + 1), 0, 'f', 2);
    const struct {
        double accel, grbl;
    } rows[] = {{500, 1.2403}, {10, 7.7996}};
    for (const auto &row : rows)
        EXPECT_NEAR(plannedTotal(program, ControllerSettings{}.withAcceleration(row.accel)), row.grbl,
                    0.002 * row.grbl)
            << row.accel << " mm/s²";
}

TEST(ControllerSettings, ReadsTheListingTheSimulatorPrints)
{
    GrblSimulator sim;
    QByteArray listing;
    QObject::connect(&sim, &GrblSimulator::reply, [&](const QByteArray &b) { listing += b; });
    sim.powerOn();
    sim.receive("$$\r");
    EXPECT_TRUE(ControllerSettings::fromListing(QString::fromLatin1(listing)) == ControllerSettings{});

    const ControllerSettings s = ControllerSettings::fromListing(QStringLiteral(
        "$11=0.020 (junction deviation, mm)\r\n$110=800.000\n$112=300\n$120=10.000\r\n$121=20\n$122=30\nok\n"));
    EXPECT_EQ(s.junctionDeviation, 0.020);
    EXPECT_EQ(s.maxRate[0], 800);
    EXPECT_EQ(s.maxRate[1], 1000); // not listed: the default
    EXPECT_EQ(s.maxRate[2], 300);
    EXPECT_EQ(s.acceleration[0], 10);
    EXPECT_EQ(s.acceleration[2], 30);

    for (const char *bad : {"", "ok\n", "Grbl 1.1h\n", "$120=0\n", "$110=-5\n", "$11=abc\n"})
        EXPECT_THROW(ControllerSettings::fromListing(QString::fromLatin1(bad)), HankoError) << bad;
    // From the session's map a bad value keeps its default rather than failing.
    EXPECT_EQ(ControllerSettings::fromMap({{120, "nan"}, {121, "15"}}).acceleration[0], 500);
    EXPECT_EQ(ControllerSettings::fromMap({{120, "nan"}, {121, "15"}}).acceleration[1], 15);
}

TEST(MotionPlanner, TheProgressLineOfARunningJob)
{
    struct Row {
        const char *name;
        double total, done, elapsed, pace;
        const char *expected;
    } rows[] = {
        {"at the start", 100, 0, 0, 1, "0%完了　経過時間：0分0秒 残り時間：1分40秒"},
        {"on time", 100, 50, 50, 1, "50%完了　経過時間：0分50秒 残り時間：0分50秒"},
        {"half as fast as planned", 100, 50, 120, 2, "50%完了　経過時間：2分0秒 残り時間：1分40秒"},
        {"finished ahead of the plan", 100, 100, 95, 1, "100%完了　経過時間：1分35秒 残り時間：0分0秒"},
        {"finished behind it", 100, 100, 130, 1.3, "100%完了　経過時間：2分10秒 残り時間：0分0秒"},
        {"nothing to time", 0, 0, 5, 1, "100%完了　経過時間：0分5秒 残り時間：0分0秒"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(plannedProgressText(row.total, row.done, row.elapsed, row.pace), QString::fromUtf8(row.expected))
            << row.name;
}
