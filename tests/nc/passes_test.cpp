#include <gtest/gtest.h>

#include "qt_print.h"

#include <array>

#include "base/hanko_error.h"
#include "nc/contour_pass.h"
#include "nc/main_pass.h"

using namespace hanko;

namespace {

constexpr int kSide = 240; // 10 mm round: 0.05 mm per pixel at diameter 10

BytePlane cells(std::initializer_list<std::array<int, 4>> rects) // {col0, col1, row0, row1}
{
    BytePlane p;
    for (const auto &r : rects)
        for (int x = r[0]; x <= r[1]; ++x)
            for (int y = r[2]; y <= r[3]; ++y)
                p.at(x, y) = 1;
    return p;
}

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromLatin1(t);
    return out;
}

QStringList mainPass(const BytePlane &p, const NcSettings &s = {})
{
    QStringList out;
    mainPasses(p, kSide, kSide, s, out);
    return out;
}

QStringList contourPass(const BytePlane &p, const NcSettings &s = {})
{
    QStringList out;
    contourPasses(p, kSide, kSide, s, out);
    return out;
}

const QStringList kMainExample = lines({
    "(1honbori-1)", "G00 X0.125 Y0.075", "G01 Z-0.65 F300", "G01 X0.125 Y0.075", "G01 X0.075 Y0.075",
    "G01 X0.125 Y0.075", "G01 X-0.075 Y0.075", "G01 X-0.075 Y0.025", "G01 X0.125 Y0.025",
    "G01 X0.125 Y-0.025", "G01 X-0.075 Y-0.025", "G00 Z1.0 F1000",
});

const QStringList kContourExample = lines({
    "(3rinkaku-1)", "G00 X0.025 Y0.025", "G01 Z-0.25 F200", "G01 X0.025 Y0.025", "G01 X-0.075 Y0.025",
    "G01 X-0.075 Y-0.025", "G01 X0.025 Y-0.025", "G01 X0.025 Y0.025", "G00 Z1.0 F1000",
});

} // namespace

TEST(MainPass, WorkedExample)
{
    EXPECT_EQ(mainPass(cells({{116, 122, 117, 121}})), kMainExample);
}

TEST(MainPass, WorkedExampleWithReturnPass)
{
    NcSettings s;
    s.reciprocate = true;
    QStringList expected = kMainExample;
    expected.insert(11, QStringLiteral("(2honbori-2)"));
    expected.insert(12, QStringLiteral("G01 X0.125 Y-0.025 F500"));
    const QStringList back = lines({"G01 X0.125 Y0.025", "G01 X-0.075 Y0.025", "G01 X-0.075 Y0.075",
                                    "G01 X0.125 Y0.075", "G01 X0.075 Y0.075", "G01 X0.125 Y0.075",
                                    "G01 X0.125 Y0.075"});
    for (qsizetype i = 0; i < back.size(); ++i)
        expected.insert(13 + i, back[i]);
    EXPECT_EQ(mainPass(cells({{116, 122, 117, 121}}), s), expected);
}

TEST(MainPass, EmptyPlaneAndOutlineOnlyAreasGiveNothing)
{
    EXPECT_TRUE(mainPass(BytePlane()).isEmpty());
    // Two cells wide: all outline, left to the contour pass while the depths differ.
    EXPECT_TRUE(mainPass(cells({{100, 101, 100, 140}})).isEmpty());
    EXPECT_TRUE(mainPass(cells({{150, 150, 150, 150}})).isEmpty());
}

TEST(MainPass, EqualDepthsCutTheOutlineToo)
{
    NcSettings s;
    s.depthMain = s.depthContour = QStringLiteral("0.4");
    // Three cells wide: right to the end, back over the cut cell to the
    // still uncut start cell (rule 5), down, and along the lower row.
    const QStringList out = mainPass(cells({{119, 121, 119, 120}}), s);
    EXPECT_EQ(out, lines({"(1honbori-1)", "G00 X0.025 Y0.025", "G01 Z-0.4 F300", "G01 X0.025 Y0.025",
                          "G01 X-0.075 Y0.025", "G01 X0.025 Y0.025", "G01 X0.025 Y-0.025", "G01 X-0.075 Y-0.025",
                          "G00 Z1.0 F1000"}));
    // The contour pass cuts the same cells again.
    EXPECT_EQ(contourPass(cells({{119, 121, 119, 120}}), s).size(), 9);
}

TEST(MainPass, IsolatedCellsAndStrips)
{
    NcSettings s;
    s.depthMain = s.depthContour = QStringLiteral("0.4");
    // The first run of the call makes no move: no zero-length line. The
    // isolated cell after a move gets one.
    EXPECT_EQ(mainPass(cells({{60, 60, 60, 60}, {100, 102, 100, 100}, {180, 180, 180, 180}}), s),
              lines({"(1honbori-1)", "G00 X2.975 Y2.975", "G01 Z-0.4 F300", "G00 Z1.0 F1000",
                     // three cells: left to right, then a jump back to the start cell
                     "(1honbori-1)", "G00 X0.975 Y0.975", "G01 Z-0.4 F300", "G01 X0.975 Y0.975",
                     "G01 X0.875 Y0.975", "G01 X0.975 Y0.975", "G00 Z1.0 F1000",
                     "(1honbori-1)", "G00 X-3.025 Y-3.025", "G01 Z-0.4 F300", "G01 X-3.025 Y-3.025",
                     "G00 Z1.0 F1000"}));
    // Four cells: one step right, back to the start, then over the cut cell to the rest.
    EXPECT_EQ(mainPass(cells({{100, 103, 100, 100}}), s),
              lines({"(1honbori-1)", "G00 X0.975 Y0.975", "G01 Z-0.4 F300", "G01 X0.975 Y0.975",
                     "G01 X0.925 Y0.975", "G01 X0.975 Y0.975", "G01 X0.825 Y0.975", "G00 Z1.0 F1000"}));
}

TEST(MainPass, IsolatedCellWithReturnPassAfterAMove)
{
    NcSettings s;
    s.depthMain = s.depthContour = QStringLiteral("0.4");
    s.reciprocate = true;
    const QStringList out = mainPass(cells({{100, 101, 100, 100}, {180, 180, 180, 180}}), s);
    EXPECT_EQ(out.mid(out.indexOf(QStringLiteral("G00 X-3.025 Y-3.025"))),
              lines({"G00 X-3.025 Y-3.025", "G01 Z-0.4 F300", "G01 X-3.025 Y-3.025", "(2honbori-2)",
                     "G01 X-3.025 Y-3.025 F500", "G00 Z1.0 F1000"}));
}

TEST(MainPass, AngleAndMirror)
{
    const BytePlane p = cells({{116, 122, 117, 121}});
    auto transformed = [&](const char *angle, bool mirror) {
        NcSettings s;
        s.angle = QString::fromLatin1(angle);
        s.mirror = mirror;
        return mainPass(p, s);
    };
    // 180 degrees: the coordinates as they are (0 rotates by a half turn).
    const QStringList straight = transformed("180", false);
    EXPECT_EQ(straight[1], QStringLiteral("G00 X-0.125 Y-0.075"));
    EXPECT_EQ(straight[6], QStringLiteral("G01 X0.075 Y-0.075"));
    // Mirror negates X before the rotation.
    const QStringList mirrored = transformed("0", true);
    EXPECT_EQ(mirrored[1], QStringLiteral("G00 X-0.125 Y0.075"));
    EXPECT_EQ(mirrored[6], QStringLiteral("G01 X0.075 Y0.075"));
    // 90 degrees turns by 270: (x, y) -> (y, -x).
    const QStringList quarter = transformed("90", false);
    EXPECT_EQ(quarter[1], QStringLiteral("G00 X-0.075 Y0.125"));
    for (const QStringList &out : {straight, mirrored, quarter})
        EXPECT_EQ(out.size(), kMainExample.size());
}

TEST(MainPass, RunLeavesItsBlockAndCutsEveryCellOnce)
{
    // An area across the block border at row 48/49 and column 48/49: one run.
    NcSettings s;
    s.depthMain = s.depthContour = QStringLiteral("0.4");
    const QStringList out = mainPass(cells({{40, 60, 40, 60}}), s);
    EXPECT_EQ(out.count(QStringLiteral("(1honbori-1)")), 1);
}

TEST(MainPass, BadNumbersThrowBeforeAnyLine)
{
    for (const char *field : {"diameter", "angle"}) {
        NcSettings s;
        (QString::fromLatin1(field) == QLatin1String("diameter") ? s.diameter : s.angle) = QStringLiteral("abc");
        QStringList out{QStringLiteral("S850")};
        EXPECT_THROW(mainPasses(cells({{116, 122, 117, 121}}), kSide, kSide, s, out), HankoError);
        EXPECT_THROW(contourPasses(cells({{116, 122, 117, 121}}), kSide, kSide, s, out), HankoError);
        EXPECT_EQ(out.size(), 1);
    }
}

TEST(ContourPass, WorkedExample)
{
    EXPECT_EQ(contourPass(cells({{119, 121, 119, 120}})), kContourExample);
}

TEST(ContourPass, WorkedExampleWithReturnPass)
{
    NcSettings s;
    s.reciprocate = true;
    QStringList expected = kContourExample;
    expected.removeLast();
    expected << lines({"(4rinkaku-2)", "G01 X0.025 Y-0.025 F500", "G01 X-0.075 Y-0.025", "G01 X-0.075 Y0.025",
                       "G01 X0.025 Y0.025", "G01 X0.025 Y0.025", "G00 Z1.0 F1000"});
    EXPECT_EQ(contourPass(cells({{119, 121, 119, 120}}), s), expected);
}

TEST(ContourPass, RingIsFollowedRoundAndInnerCellsNeverAppear)
{
    // A 5 x 5 area: the 16 outline cells form a ring, the 9 inner ones are the main pass's.
    const QStringList out = contourPass(cells({{100, 104, 100, 104}}));
    EXPECT_EQ(out, lines({"(3rinkaku-1)", "G00 X0.975 Y0.975", "G01 Z-0.25 F200", "G01 X0.975 Y0.975",
                          "G01 X0.775 Y0.975", "G01 X0.775 Y0.775", "G01 X0.975 Y0.775", "G01 X0.975 Y0.975",
                          "G00 Z1.0 F1000"}));
    // Main pass: the inner 3 x 3 only.
    const QStringList inner = mainPass(cells({{100, 104, 100, 104}}));
    EXPECT_EQ(inner[1], QStringLiteral("G00 X0.925 Y0.925"));
    for (const QString &l : inner)
        EXPECT_FALSE(l.contains(QStringLiteral("0.975")) || l.contains(QStringLiteral("0.775"))) << l.toStdString();
}
