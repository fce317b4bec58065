#include <gtest/gtest.h>

#include <QImage>

#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "machine/program_lines.h"
#include "machine_test_util.h"
#include "test_support.h"

#include <QFile>

using namespace hanko;

namespace {
struct ParseCase {
    const char *line;
    double x, y, z, f; // expected after the line, from a start of (7, 8, 9) at F 123
};
} // namespace

TEST(LineInterpreter, ReadsTheAxisAndFeedTexts)
{
    const ParseCase cases[] = {
        {"G01 X0.125 Y-0.025 F500", 0.125, -0.025, 9, 500},
        {"G92 X-20 Y-20Z1", -20, -20, 1, 123},
        {"G0 X0Y0", 0, 0, 9, 123},
        {"G00 X1.5 Y-2.25", 1.5, -2.25, 9, 123},
        {"G01 Z-0.65 F300", 7, 8, -0.65, 300},
        {"G01 F300 Z-0.5", 7, 8, -0.5, 300},
        {"G00 Z1.0 F1000", 7, 8, 1, 1000},
        {"F500", 7, 8, 9, 500},
        {"G01 X2 F250", 2, 8, 9, 250},
        // No axis letter: nothing changes.
        {"S850", 7, 8, 9, 123},
        {"M3", 7, 8, 9, 123},
        {"$H", 7, 8, 9, 123},
        {"(1honbori-1)", 7, 8, 9, 123},
        {"", 7, 8, 9, 123},
    };
    for (const ParseCase &c : cases) {
        LineInterpreter in;
        in.px1 = 7, in.py1 = 8, in.pz1 = 9, in.f1 = 123;
        in.step(QString::fromLatin1(c.line));
        EXPECT_DOUBLE_EQ(in.px1, c.x) << c.line;
        EXPECT_DOUBLE_EQ(in.py1, c.y) << c.line;
        EXPECT_DOUBLE_EQ(in.pz1, c.z) << c.line;
        EXPECT_DOUBLE_EQ(in.f1, c.f) << c.line;
        EXPECT_DOUBLE_EQ(in.px0, 7) << c.line;
    }
}

TEST(LineInterpreter, CommentsAndSystemLinesHaveNoAxisWords)
{
    const ParseCase cases[] = {
        {"(MAX DEPTH 0.65)", 7, 8, 9, 123},
        {"G01 X1 (FIXTURE Y9) Y2 ; Z5 F9", 1, 2, 9, 123},
        {"G0 Z-1;(X)", 7, 8, -1, 123},
        {"$X", 7, 8, 9, 123},
        {"  $J=G91 X10 F100", 7, 8, 9, 123},
        {"(unclosed X1", 7, 8, 9, 123},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.line);
        LineInterpreter in;
        in.px1 = 7, in.py1 = 8, in.pz1 = 9, in.f1 = 123;
        in.step(QString::fromLatin1(c.line));
        EXPECT_DOUBLE_EQ(in.px1, c.x);
        EXPECT_DOUBLE_EQ(in.py1, c.y);
        EXPECT_DOUBLE_EQ(in.pz1, c.z);
        EXPECT_DOUBLE_EQ(in.f1, c.f);
    }
    // Comments in hanko's own programs still pick the colour, and the estimate is the same to the bit.
    LineInterpreter in;
    in.step(QStringLiteral("(2honbori)"));
    EXPECT_EQ(in.colour, 0xFFFFFF00u);
    const QStringList own = test::sampleProgram(10, 2.0, 0.05, true);
    QStringList commented = own;
    commented.insert(2, QStringLiteral("(MAX DEPTH 0.65)"));
    commented.insert(3, QStringLiteral("$X"));
    EXPECT_EQ(estimateProgram(commented), estimateProgram(own));
}

TEST(LineInterpreter, MessagesQuoteShortEscapedLinesAndHugeFilesAreRefused)
{
    const QString longLine = QStringLiteral("G01 X1..2 ") + QString(10000, QLatin1Char('A'));
    try {
        LineInterpreter().step(longLine);
        FAIL() << "no error";
    } catch (const HankoError &e) {
        EXPECT_LT(e.message().size(), 200);
        EXPECT_TRUE(e.message().contains(QStringLiteral("…")));
    }
    EXPECT_EQ(quotedLine(QStringLiteral("G0\x01X\x1b[2J\x7f")), QStringLiteral("G0\\x01X\\x1b[2J\\x7f"));
    EXPECT_EQ(quotedLine(QString(81, QLatin1Char('a'))), QString(80, QLatin1Char('a')) + QStringLiteral("…"));
    EXPECT_EQ(quotedLine(QString(80, QLatin1Char('a'))), QString(80, QLatin1Char('a')));

    const QString path = test::dataDir() + QStringLiteral("/huge.nc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxProgramBytes + 1)); // sparse: nothing is written
    f.close();
    EXPECT_THROW(readProgramLines(path), HankoError);
    QFile::remove(path);
}

TEST(LineInterpreter, BadNumbersAreErrors)
{
    for (const char *line : {"G01 Xabc", "G01 X", "G01 X1 Y2 Zq", "Fast"}) {
        LineInterpreter in;
        EXPECT_THROW(in.step(QString::fromLatin1(line)), HankoError) << line;
    }
}

TEST(LineInterpreter, TimesMovesWithTheTrapezoidModel)
{
    // 0.05 mm at 300 mm/min never reaches the feed: 2 x sqrt(0.05 / 500).
    LineInterpreter in;
    in.step(QStringLiteral("F300"));
    in.step(QStringLiteral("G01 X0.05"));
    EXPECT_NEAR(in.f0, 0.02, 1e-12);
    EXPECT_DOUBLE_EQ(in.f0, 2 * std::sqrt(0.05 / 500));
    // 10 mm at 300 mm/min: (10 - 0.05) / 300 x 60 + 0.02.
    in.step(QStringLiteral("G01 X10.05"));
    EXPECT_NEAR(in.f0, 2.01, 1e-12);
    // "G00" lines are timed at 1000 mm/min, "G0" ones at the modal feed.
    in.step(QStringLiteral("G00 X20.05"));
    EXPECT_DOUBLE_EQ(in.f2, 1000);
    EXPECT_NEAR(in.f0, segmentTime(10, 1000), 1e-12);
    in.step(QStringLiteral("G0 X30.05"));
    EXPECT_DOUBLE_EQ(in.f2, 300);
    // A line that does not move takes no time.
    in.step(QStringLiteral("M3"));
    EXPECT_DOUBLE_EQ(in.f0, 0);
}

TEST(LineInterpreter, CommentsPickTheStrokeColourAndMirrorNegatesX)
{
    const std::pair<const char *, quint32> cases[] = {
        {"(1honbori-1)", 0xFF00FF00}, {"(2honbori-2)", 0xFFFFFF00}, {"(3rinkaku-1)", 0xFF0000FF},
        {"(6extra)", 0xFF0000FF},     {"(4rinkaku-2)", 0xFF00FF00}, {"(note)", 0xFF00FF00},
    };
    LineInterpreter in;
    for (const auto &[line, colour] : cases) {
        in.colour = 0;
        in.step(QString::fromLatin1(line));
        EXPECT_EQ(in.colour, colour) << line;
        in.step(QStringLiteral("G01 Y1")); // the colour stays until the next comment
        EXPECT_EQ(in.colour, colour) << line;
    }
    in.mirror = true;
    in.step(QStringLiteral("G01 X1.5"));
    EXPECT_DOUBLE_EQ(in.px1, -1.5);
}

TEST(PathDrawing, CutsAreDrawnScaledRotatedAndMirroredLikeTheDesign)
{
    auto draw = [](const QStringList &lines, PathView view) {
        QImage path(100, 100, QImage::Format_ARGB32);
        path.fill(0xFFFFFFFF);
        estimateProgram(lines, &path, view);
        return path;
    };
    const QStringList cut = {QStringLiteral("(1honbori-1)"), QStringLiteral("G01 Z-0.5"), QStringLiteral("G01 X2.5")};
    // 10 mm across 100 px; X is drawn negated, so +2.5 mm lies left of the centre.
    QImage a = draw(cut, {10, 0});
    EXPECT_EQ(a.pixel(37, 50), 0xFF00FF00u);
    EXPECT_EQ(a.pixel(63, 50), 0xFFFFFFFFu);
    EXPECT_EQ(a.pixel(50, 37), 0xFFFFFFFFu);
    // Rotated by 90 degrees the same cut runs downwards from the centre.
    QImage b = draw(cut, {10, 90});
    EXPECT_EQ(b.pixel(50, 63), 0xFF00FF00u);
    EXPECT_EQ(b.pixel(37, 50), 0xFFFFFFFFu);
    // A size of 0 draws as 10 mm.
    EXPECT_EQ(draw(cut, {0, 0}), a);
    // Moves above the surface draw nothing.
    QImage c = draw({QStringLiteral("G01 Z0.5"), QStringLiteral("G01 X2.5")}, {10, 0});
    EXPECT_EQ(c.pixel(37, 50), 0xFFFFFFFFu);
}

TEST(TimeTexts, EstimateAndProgressLines)
{
    EXPECT_EQ(estimateText(125.5), QStringLiteral("彫刻時間：2分6秒 "));
    EXPECT_EQ(estimateText(124.5), QStringLiteral("彫刻時間：2分4秒 ")); // halves to even
    EXPECT_EQ(estimateText(59.7), QStringLiteral("彫刻時間：0分0秒 "));  // as the formula has it: 60 mod 60
    EXPECT_EQ(totalText(2.01), QStringLiteral("2.01"));
    EXPECT_EQ(totalText(1234.5678901234567), QStringLiteral("1234.56789012346"));

    struct Case {
        double total, riron, zissoku;
        const char *text;
    };
    const Case cases[] = {
        // Ahead of the model: progress by the elapsed time.
        {600, 100, 90, "15%完了　経過時間：1分30秒 残り時間：8分30秒"},
        // Behind it: progress by the model, remaining time stretched by the lag.
        {600, 90, 135, "15%完了　経過時間：2分15秒 残り時間：12分45秒"},
        {600, 0, 0, "0%完了　経過時間：0分0秒 残り時間：10分0秒"},
        {800, 100, 100, "12%完了　経過時間：1分40秒 残り時間：11分40秒"},
        // A program without moves has nothing left.
        {0, 0, 0.2, "100%完了　経過時間：0分0秒 残り時間：0分0秒"},
        // An estimate that cancels to almost nothing: the share stays a share.
        {1e-300, 1e-300, 0.5, "100%完了　経過時間：0分0秒 残り時間：0分0秒"},
        {1e-300, 0, 0.5, "0%完了　経過時間：0分0秒 残り時間：0分0秒"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(progressText(c.total, c.riron, c.zissoku), QString::fromUtf8(c.text)) << c.text;
}

TEST(Estimate, SumsTheSegmentTimesOfAProgram)
{
    const QStringList program = {QStringLiteral("S850"),     QStringLiteral("F500"),      QStringLiteral("G0 Z1"),
                                 QStringLiteral("M3"),       QStringLiteral("G00 X10 Y0"), QStringLiteral("G01 Z-0.5 F300"),
                                 QStringLiteral("G01 X0 Y0"), QStringLiteral("G0 Z1"),     QStringLiteral("M5")};
    // G0 Z1 at the modal F500, G00 at 1000, then three moves at F300.
    const double expected = segmentTime(1, 500) + segmentTime(10, 1000) + segmentTime(1.5, 300) +
                            segmentTime(10, 300) + segmentTime(1.5, 300);
    EXPECT_NEAR(estimateProgram(program), expected, 1e-9);
}

TEST(Estimate, ANegativeFeedTakesNoTime)
{
    // The controller refuses the second line; it must not cancel the first one's time.
    const QStringList program = {QStringLiteral("G01 X10 F300"), QStringLiteral("G01 X0 F-300"),
                                 QStringLiteral("G01 X1e-40 F300")};
    const double total = estimateProgram(program);
    EXPECT_NEAR(total, segmentTime(10, 300) + segmentTime(1e-40, 300), 1e-9);
    EXPECT_EQ(segmentTime(10, -300), 0);
    EXPECT_TRUE(progressText(total, total, total).startsWith(QStringLiteral("100%完了"))) << total;
}

TEST(LineInterpreter, ReadsLinesAsTheControllerDoes)
{
    // Lines GRBL takes, in any order of their words: the position and feed after each.
    const struct {
        const char *line;
        double x, y, z, f;
    } rows[] = {
        {"G0 X1 Z2", 1, 0, 2, 200},
        {"G1 Y-3 X4 F300", 4, -3, 2, 300},
        {"g1 x5 f250 (lower case, a comment)", 5, -3, 2, 250},
        {"N10 G1 X6 Y1 Z-0.5 F300 S850", 6, 1, -0.5, 300},
        {"M6 X99", 6, 1, -0.5, 300}, // refused by the controller: no move
        {"$H", 6, 1, -0.5, 300},
    };
    LineInterpreter in;
    for (const auto &r : rows) {
        in.step(QString::fromLatin1(r.line));
        EXPECT_EQ(in.px1, r.x) << r.line;
        EXPECT_EQ(in.py1, r.y) << r.line;
        EXPECT_EQ(in.pz1, r.z) << r.line;
        EXPECT_EQ(in.f1, r.f) << r.line;
    }
    EXPECT_THROW(in.step(QStringLiteral("G1 X1.2.3")), HankoError);
    EXPECT_THROW(in.step(QStringLiteral("G1 X%")), HankoError);
}

TEST(LineInterpreter, ALaserProgramsBurnsAreDrawnByPowerAndItsTravelIsNot)
{
    const QStringList program = {"(LASER burn: test)", "G21 G90 G94", "M4 S0", "G0 X-4 Y2", "G1 X4 S1000 F1000",
                                 "G1 X6 S0",          "G0 X-4 Y-2", "G1 X4 S250",       "G1 X6 S0", "M5 S0"};
    QImage path(200, 200, QImage::Format_ARGB32);
    path.fill(0xFFFFFFFF);
    PathView view;
    view.sizeMm = 16;
    estimateProgram(program, &path, view);
    // pathPoint gives a pixel's centre (x.5), which toPoint() rounds up into the next pixel.
    // Rows of the two burns (y = 2 above, y = -2 below), sampled at x = 0.
    const QPointF strong = pathPoint(0, 2, 200, view), weak = pathPoint(0, -2, 200, view);
    const QColor full = path.pixelColor(strong.toPoint() - QPoint(1, 1)), quarter = path.pixelColor(weak.toPoint() - QPoint(1, 1));
    EXPECT_EQ(full.red(), 255);
    EXPECT_LT(full.green(), 40);                    // full power: dark
    EXPECT_GT(quarter.green(), full.green() + 100); // a quarter: pale
    // The overscan at S0 and the travel draw nothing.
    EXPECT_EQ(path.pixel(pathPoint(5, 2, 200, view).toPoint() - QPoint(1, 1)), 0xFFFFFFFFu);
    EXPECT_EQ(path.pixel(pathPoint(-4, 0, 200, view).toPoint() - QPoint(1, 1)), 0xFFFFFFFFu);

    // A spindle program at the surface draws nothing, as ever.
    QImage spindle(200, 200, QImage::Format_ARGB32);
    spindle.fill(0xFFFFFFFF);
    estimateProgram({"S850", "M3", "G1 X4 Y2 F300", "G1 X-4"}, &spindle, view);
    EXPECT_EQ(spindle.pixel(pathPoint(0, 2, 200, view).toPoint() - QPoint(1, 1)), 0xFFFFFFFFu);
}
