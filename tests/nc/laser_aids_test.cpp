/*
 * Reads two kinds of generated laser program back as text: a framing run that traces a round or
 * square outline at low power, and a test grid that burns squares at stepped powers and feeds.
 * Both tests build a program, split its lines into words with wordsOf and follow them as a machine
 * would, carrying the last point, the feed in force or the square named last from line to line.
 * Both expect the laser to go off before the final move to 0,0, and both end with settings that
 * must throw.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QRegularExpression>
#include <cmath>
#include <optional>

#include "base/hanko_error.h"
#include "nc/laser_framing.h"
#include "nc/laser_program.h"
#include "nc/laser_test_grid.h"

using namespace hanko;

namespace {

// The words of a program line the tests look at.
struct Words {
    std::optional<int> g;
    std::optional<double> x, y, s, f;
};

// Words missing from the line stay empty, so a test can tell "no S" from "S0". When a letter
// occurs twice the last one wins: "G21 G90 G94" gives g = 94.
Words wordsOf(const QString &line)
{
    Words w;
    static const QRegularExpression word(QStringLiteral("([GXYSF])(-?[0-9.]+)"));
    // Comment lines must give no words; "(TEST R1 C1 S100 F2000)" would otherwise read as a burn
    // at S100.
    if (line.startsWith(QLatin1Char('(')))
        return w;
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        const double v = m.captured(2).toDouble();
        switch (m.captured(1)[0].toLatin1()) {
        case 'G': w.g = int(v); break;
        case 'X': w.x = v; break;
        case 'Y': w.y = v; break;
        case 'S': w.s = v; break;
        case 'F': w.f = v; break;
        }
    }
    return w;
}

} // namespace

TEST(LaserFraming, TracesTheOutlineOnceAtTheFramingPowerAndEndsDark)
{
    for (const bool square : {false, true}) {
        for (const double size : {8.0, 13.5, 24.0}) {
            SCOPED_TRACE(std::string(square ? "square " : "round ") + std::to_string(size));
            LaserFramingSettings s;
            s.sizeMm = size;
            s.square = square;
            s.maxS = 255;
            s.powerPercent = 2;
            s.feed = 1500;
            // 2 % of 255 is 5.1, and S takes the whole number 5.
            EXPECT_EQ(framingPower(s), 5);
            const QStringList program = buildFramingProgram(s);
            EXPECT_EQ(program.first(), laserProgramMark(QStringLiteral("frame")));
            EXPECT_EQ(program.mid(program.size() - 2), (QStringList{"M5 S0", "G0 X0 Y0"}));
            EXPECT_TRUE(program.contains(QStringLiteral("F1500")));
            std::optional<std::pair<double, double>> first, last;
            int burns = 0;
            double longest = 0;
            for (const QString &line : program) {
                EXPECT_FALSE(line.startsWith(QStringLiteral("M3"))) << "never a lasting power at rest";
                const Words w = wordsOf(line);
                // Leaves the setup lines and the way home to 0,0 out of the outline checks; no
                // outline point can be 0,0, since each lies at least half the size from the
                // centre.
                if (!w.x || (*w.x == 0 && *w.y == 0))
                    continue;
                ASSERT_TRUE(w.y);
                const double r = size / 2;
                if (square) {
                    // On a square the larger of |x| and |y| equals half the side at every point of
                    // the outline, corners included.
                    EXPECT_NEAR(std::max(std::fabs(*w.x), std::fabs(*w.y)), r, 1e-9) << qPrintable(line);
                } else {
                    EXPECT_NEAR(std::hypot(*w.x, *w.y), r, 0.001) << qPrintable(line);
                }
                // Travel moves carry no S word. The first one marks the start, which the last burn
                // has to reach again.
                if (*w.g == 0) {
                    EXPECT_FALSE(w.s) << qPrintable(line);
                    if (!first)
                        first = {*w.x, *w.y};
                    continue;
                }
                ASSERT_EQ(*w.g, 1) << qPrintable(line);
                EXPECT_EQ(w.s, 5.0) << qPrintable(line);
                // The first burn is measured from the travel point, since last is still empty;
                // later ones from the end of the burn before.
                longest = std::max(longest, std::hypot(*w.x - last.value_or(*first).first, *w.y - last.value_or(*first).second));
                last = {*w.x, *w.y};
                ++burns;
            }
            ASSERT_TRUE(first && last);
            EXPECT_EQ(*first, *last) << "the outline closes";
            if (square) {
                EXPECT_EQ(burns, 4);
            } else {
                EXPECT_GE(burns, 24);
            }
            // A square is four moves of one full side. A circle is cut into chords of at most 0.5
            // mm; rounding shifts each coordinate by up to 0.0005, so a chord can grow by about
            // 0.0014, within the 0.002 allowed.
            EXPECT_LE(longest, square ? size + 1e-9 : 0.5 + 0.002); // the points are written to 0.001
        }
    }
    LaserFramingSettings bad;
    bad.powerPercent = 0;
    EXPECT_THROW(buildFramingProgram(bad), HankoError);
    // Back to the defaults, so that the size is the only value changed for the second refusal.
    bad = {};
    bad.sizeMm = -1;
    EXPECT_THROW(buildFramingProgram(bad), HankoError);
}

TEST(LaserTestGrid, EverySquareIsNamedAndBurnedInItsPlaceAtItsPowerAndFeed)
{
    LaserTestSettings s;
    s.rows = 3;
    s.columns = 4;
    s.powerFrom = 20;
    s.powerTo = 80;
    s.feedFrom = 2000;
    s.feedTo = 1000;
    s.sizeMm = 2;
    s.gapMm = 1;
    s.lineMm = 0.25;
    s.maxS = 500;
    const QStringList program = buildLaserTestProgram(s);
    EXPECT_EQ(program.first(), laserProgramMark(QStringLiteral("test")));
    EXPECT_EQ(program.mid(program.size() - 2), (QStringList{"M5 S0", "G0 X0 Y0"}));

    // Columns 100, 200, 300, 400; rows 2000, 1500, 1000; the grid 11 x 8 mm round 0,0.
    const int powers[] = {100, 200, 300, 400};
    const double feeds[] = {2000, 1500, 1000};
    int squares = 0, burnedLines = 0;
    std::optional<int> row, col;
    double feed = 0;
    for (const QString &line : program) {
        if (line.startsWith(QStringLiteral("(TEST"))) {
            // The marks come row by row: the sixth one (squares = 5) is row index 1, column index
            // 1, written as R2 C2 S200 F1500.
            const int r = squares / 4, c = squares % 4;
            EXPECT_EQ(line, QStringLiteral("(TEST R%1 C%2 S%3 F%4)").arg(r + 1).arg(c + 1).arg(powers[c]).arg(feeds[r]));
            row = r;
            col = c;
            ++squares;
            continue;
        }
        const Words w = wordsOf(line);
        // F stays in force until the next F word, so it is remembered for burns that don't repeat
        // it.
        if (w.f)
            feed = *w.f;
        if (!w.s || *w.s == 0)
            continue;
        // A burn before the first mark would belong to no square.
        ASSERT_TRUE(row && col) << qPrintable(line);
        ASSERT_EQ(*w.g, 1) << qPrintable(line);
        EXPECT_EQ(*w.s, powers[*col]) << qPrintable(line);
        EXPECT_EQ(feed, feeds[*row]) << qPrintable(line);
        // Inside the square it was named for (column 1 on the left, row 1 on top).
        const double x0 = -5.5 + *col * 3, yTop = 4 - *row * 3;
        // Squares repeat every 3 mm (2 mm and a 1 mm gap). Row index 1, column index 1 spans x
        // -2.5 to -0.5 and y 1 down to -1. Burns may end on the side edges, but their y must lie
        // strictly inside.
        EXPECT_GE(*w.x, x0 - 1e-9);
        EXPECT_LE(*w.x, x0 + 2 + 1e-9);
        EXPECT_LT(*w.y, yTop);
        EXPECT_GT(*w.y, yTop - 2);
        ++burnedLines;
    }
    EXPECT_EQ(squares, 12);
    // A 2 mm square filled with 0.25 mm lines takes 8 of them.
    EXPECT_EQ(burnedLines, 12 * 8);

    const QString legend = laserTestLegend(s);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(legend.contains(QStringLiteral("C%1").arg(c + 1)) && legend.contains(QString::number(powers[c])))
            << qPrintable(legend);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(legend.contains(QStringLiteral("R%1  F%2 mm/min").arg(r + 1).arg(feeds[r]))) << qPrintable(legend);

    struct Bad {
        const char *name;
        void (*set)(LaserTestSettings &);
    };
    const Bad bad[] = {
        {"no rows", [](LaserTestSettings &t) { t.rows = 0; }},
        {"no power", [](LaserTestSettings &t) { t.powerFrom = 0; }},
        {"over 100 %", [](LaserTestSettings &t) { t.powerTo = 120; }},
        {"lines wider than the square", [](LaserTestSettings &t) { t.lineMm = 4; }},
        {"no feed", [](LaserTestSettings &t) { t.feedTo = 0; }},
    };
    for (const Bad &b : bad) {
        // Fresh defaults for each case, so one spoiled value alone has to cause the throw.
        LaserTestSettings t;
        b.set(t);
        EXPECT_THROW(buildLaserTestProgram(t), HankoError) << b.name;
    }
}
