/*
 * Builds laser programs and power maps for the shared test designs and checks them against values
 * worked out here on their own: run-up lengths from feed and acceleration, and ramp powers from a
 * search for the nearest standing cell. Programs are parsed by readLaserLine and grouped by
 * rasterLines into one travel plus its G1 moves, which the tests then measure and count. The
 * remaining tests vary passes, interval and power from a common base, and spoil one setting at a
 * time to see it refused.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <cmath>

#include "base/hanko_error.h"
#include "laser_designs.h"
#include "nc/carving_plane.h"
#include "nc/laser_program.h"
#include "nc/nc_program.h"

using namespace hanko;
using test::LaserLine;
using test::readLaserLine;

namespace {

// Every burned raster line of a program: its G0 start, then its G1 moves.
struct RasterLine {
    LaserLine travel;
    std::vector<LaserLine> moves;
};
// A G0 with an X opens a new line and each G1 joins the line opened last, so the program must have
// such a G0 before its first G1. "G0 Z..." has no X and opens nothing, which lets several passes
// run through in one list.
std::vector<RasterLine> rasterLines(const QStringList &program)
{
    std::vector<RasterLine> lines;
    for (const QString &text : program) {
        const LaserLine l = readLaserLine(text);
        if (l.g == 0 && l.x)
            lines.push_back({l, {}});
        else if (l.g == 1)
            lines.back().moves.push_back(l);
    }
    // "G0 X0 Y0" at the end also looks like the start of a line, but no G1 follows it.
    if (!lines.empty() && lines.back().moves.empty())
        lines.pop_back(); // the way home
    return lines;
}

// Both lines must carry X and Y; the optionals are read unchecked.
double distance(const LaserLine &a, const LaserLine &b) { return std::hypot(*a.x - *b.x, *a.y - *b.y); }

} // namespace

TEST(LaserProgram, EveryLineRunsUpAndOutAtS0AndOnlyG1Burns)
{
    struct Case {
        const char *name;
        double feed, accel;
        const char *angle;
        bool mirror, stamp;
    };
    // The cases vary what the run-up depends on as well as the direction: the slow machine needs
    // 25 mm/s squared / (2 * 50) = 6.25 mm, the defaults only about 0.28 mm. The turned cases show
    // that nothing relies on lines along X.
    const Case cases[] = {
        {"defaults", 1000, 500, "0", false, false},
        {"slow machine", 1500, 50, "0", false, false},
        {"rotated mirrored stamp", 600, 500, "-45", true, true},
        {"quarter turn", 2000, 1000, "90", false, true},
    };
    for (const test::LaserDesign &d : test::laserDesigns()) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(d.name) + ": " + c.name);
            LaserSettings s = test::laserSettingsFor(d);
            s.feed = c.feed;
            s.accel = c.accel;
            s.angle = QString::fromLatin1(c.angle);
            s.mirror = c.mirror;
            s.kind = c.stamp ? LaserKind::Stamp : LaserKind::Seal;
            const QStringList program = buildLaserProgram(d.doc.design, s);
            EXPECT_EQ(program, buildLaserProgram(d.doc.design, s)); // deterministic
            // The feed is per minute and the acceleration per second squared, hence the division
            // by 60. v * v / (2 * a) is the distance needed to reach v from rest, and the same
            // again to stop.
            const double v = c.feed / 60, runUp = v * v / (2 * c.accel);
            const std::vector<RasterLine> lines = rasterLines(program);
            // Without enough lines the checks in the loop below would pass while testing next to
            // nothing.
            ASSERT_GT(lines.size(), 20u);
            for (size_t i = 0; i < lines.size(); ++i) {
                const RasterLine &r = lines[i];
                // The shortest valid line has an overscan in, one burn and an overscan out; the
                // indexes below rely on it.
                ASSERT_GE(r.moves.size(), 3u);
                for (const LaserLine &m : r.moves)
                    ASSERT_TRUE(m.s && m.x && m.y) << "a G1 without its power or end point";
                // The overscans: at S0, each long enough to reach the feed from rest.
                EXPECT_EQ(*r.moves.front().s, 0);
                EXPECT_EQ(*r.moves.back().s, 0);
                EXPECT_GE(distance(r.travel, r.moves.front()), runUp);
                EXPECT_GE(distance(r.moves[r.moves.size() - 2], r.moves.back()), runUp);
                EXPECT_GT(*r.moves[1].s, 0) << "a line starts burning where its overscan ends";
                // Consecutive lines go opposite ways.
                if (i > 0) {
                    // a to b is the way of the line before, p to q the way of this one. Their dot
                    // product is negative when they run against each other, at whatever angle the
                    // raster is turned.
                    const LaserLine &a = lines[i - 1].travel, &b = lines[i - 1].moves.back();
                    const LaserLine &p = r.travel, &q = r.moves.back();
                    EXPECT_LT((*b.x - *a.x) * (*q.x - *p.x) + (*b.y - *a.y) * (*q.y - *p.y), 0);
                }
            }
            // Goes over the raw text again, because rasterLines drops lines that are neither a
            // travel nor a G1.
            for (const QString &line : program) {
                const LaserLine l = readLaserLine(line);
                if (l.s && *l.s > 0) {
                    EXPECT_EQ(l.g, 1) << qPrintable(line);
                }
                EXPECT_FALSE(line.startsWith(QStringLiteral("M3"))) << "M4 only: no burning at rest";
            }
            // The feed and "M4 S0" come before any move, so the laser mode is on with no power
            // when the first travel starts.
            EXPECT_EQ(program.mid(0, 5),
                      (QStringList{c.stamp ? "(LASER stamp: GRBL laser mode $32=1, M4)" : "(LASER burn: GRBL laser mode $32=1, M4)",
                                   "G21 G90 G94", "M5 S0", "F" + QString::number(c.feed), "M4 S0"}));
            // The laser goes off before Z and X/Y return, so the way home can't mark the material.
            EXPECT_EQ(program.mid(program.size() - 3), (QStringList{"M5 S0", "G0 Z0.0", "G0 X0 Y0"}));
        }
    }
}

TEST(LaserProgram, ASealBurnsTheCarvingPlaneAndAStampTheBackgroundWithItsShoulder)
{
    for (const test::LaserDesign &d : test::laserDesigns()) {
        SCOPED_TRACE(d.name);
        const SealDesign &design = d.doc.design;
        LaserSettings s = test::laserSettingsFor(d);
        const double cell = 0.05;
        // The settings start out as a seal, so this map is taken before the kind is switched; s is
        // changed step by step for the two maps after it.
        const LaserPowerMap seal = laserPowerMap(design, s, cell);
        const BytePlane carving = carvingPlane(design);
        s.kind = LaserKind::Stamp;
        const LaserPowerMap stamp = laserPowerMap(design, s, cell);
        // Without a ramp the stamp map has only 0 and 1, which shows the plain background apart
        // from its shoulder.
        s.rampMm = 0;
        const LaserPowerMap flat = laserPowerMap(design, s, cell);
        const int rampCells = 8; // 0.4 mm
        int ramped = 0;
        for (int y = 0; y < seal.H; ++y) {
            for (int x = 0; x < seal.W; ++x) {
                ASSERT_EQ(seal.at(x, y), carving.at(x, y) ? 1.0 : 0.0);
                // Strokes and frame stand on a stamp; the rest of the material is background and
                // burns away. Outside the material nothing burns.
                const bool stands = design.strokes.at(x, y) || design.frame.at(x, y);
                const bool background = design.material.at(x, y) && !stands;
                ASSERT_EQ(flat.at(x, y), background ? 1.0 : 0.0) << x << "," << y;
                if (!background) {
                    ASSERT_EQ(stamp.at(x, y), 0.0);
                    continue;
                }
                // The nearest standing cell, by brute force.
                double nearest = rampCells + 1;
                for (int dy = -rampCells; dy <= rampCells; ++dy)
                    for (int dx = -rampCells; dx <= rampCells; ++dx)
                        if (BytePlane::contains(x + dx, y + dy) && x + dx < seal.W && y + dy < seal.H &&
                            (design.strokes.at(x + dx, y + dy) || design.frame.at(x + dx, y + dy)))
                            nearest = std::min(nearest, std::hypot(double(dx), double(dy)));
                ASSERT_NEAR(stamp.at(x, y), std::min(1.0, nearest / rampCells), 1e-12) << x << "," << y;
                ramped += stamp.at(x, y) < 1;
            }
        }
        // Makes sure the designs really have a shoulder; a map at full power throughout would
        // leave the ramp untested.
        EXPECT_GT(ramped, 100);
    }
}

TEST(LaserProgram, PassesIntervalAndPowerShapeTheLines)
{
    // Kept in a local because d refers into the vector.
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    const test::LaserDesign &d = designs[1];
    const LaserSettings base = test::laserSettingsFor(d);
    const QStringList one = buildLaserProgram(d.doc.design, base);
    const size_t lines = rasterLines(one).size();

    LaserSettings passes = base;
    passes.passes = 3;
    passes.zStepMm = 0.25;
    const QStringList three = buildLaserProgram(d.doc.design, passes);
    // Each pass goes down by zStepMm from 0, and the last Z is the return to 0 at the end, not a
    // fourth pass.
    EXPECT_EQ(three.filter(QRegularExpression(QStringLiteral("^G0 Z"))),
              (QStringList{"G0 Z0.0", "G0 Z-0.25", "G0 Z-0.5", "G0 Z0.0"}));
    EXPECT_EQ(rasterLines(three).size(), 3 * lines);

    LaserSettings wide = base;
    wide.intervalCells = 2;
    const std::vector<RasterLine> halves = rasterLines(buildLaserProgram(d.doc.design, wide));
    // The count may be odd and the raster may start on another line, so a difference of two lines
    // is allowed.
    EXPECT_NEAR(double(halves.size()), lines / 2.0, 2);
    // Lines two cells apart (the frameless scale: 10 mm over 180 cells).
    EXPECT_NEAR(std::fabs(*halves[1].travel.y - *halves[0].travel.y), 2 * 10.0 / 180, 0.002);

    LaserSettings half = base;
    half.powerPercent = 50;
    half.maxS = 255;
    // A seal's map has only 0 and 1, so one burning power besides S0 is all that may appear.
    for (const QString &line : buildLaserProgram(d.doc.design, half)) {
        const LaserLine l = readLaserLine(line);
        if (l.s) {
            EXPECT_TRUE(*l.s == 0 || *l.s == 128) << qPrintable(line); // 127.5 rounds to even
        }
    }
}

TEST(LaserProgram, RefusesSettingsOutOfRange)
{
    const std::vector<test::LaserDesign> designs = test::laserDesigns();
    struct Case {
        const char *name;
        void (*spoil)(LaserSettings &);
    };
    // NaN needs a case of its own: it compares false with everything, so a plain "feed <= 0" would
    // let it pass. Angle and diameter are texts, refused for what they read as.
    const Case cases[] = {
        {"no power", [](LaserSettings &s) { s.powerPercent = 0; }},
        {"over full power", [](LaserSettings &s) { s.powerPercent = 101; }},
        {"no feed", [](LaserSettings &s) { s.feed = 0; }},
        {"nan feed", [](LaserSettings &s) { s.feed = std::nan(""); }},
        {"no $30", [](LaserSettings &s) { s.maxS = 0; }},
        {"interval 0", [](LaserSettings &s) { s.intervalCells = 0; }},
        {"no pass", [](LaserSettings &s) { s.passes = 0; }},
        {"z up", [](LaserSettings &s) { s.zStepMm = -0.1; }},
        {"negative ramp", [](LaserSettings &s) { s.rampMm = -1; }},
        {"no acceleration", [](LaserSettings &s) { s.accel = 0; }},
        {"angle text", [](LaserSettings &s) { s.angle = QStringLiteral("x"); }},
        {"diameter", [](LaserSettings &s) { s.diameter = QStringLiteral("-3"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New settings each time, so that one spoiled field is the only reason to throw.
        LaserSettings s = test::laserSettingsFor(designs[1]);
        c.spoil(s);
        EXPECT_THROW(buildLaserProgram(designs[1].doc.design, s), HankoError);
    }
    EXPECT_EQ(laserKindFromText(QStringLiteral("スタンプ（ゴム）")), LaserKind::Stamp);
    // The caption must read back as the kind it was made from.
    EXPECT_EQ(laserKindFromText(laserKindCaption(LaserKind::Seal)), LaserKind::Seal);
    EXPECT_EQ(laserKindFromText(QStringLiteral("wood")), std::nullopt);
}
