/*
 * Checks the height map of a face from its text form to its use in a program. A FaceMap holds grid
 * coordinates, a height for each grid point, the frame it was measured in and the time. The tests
 * write and read it, interpolate in it, check it against the material and keep it for one mount,
 * then let followFaceMap() bend a program to it. Most maps are tilted planes, because their height
 * at any point can be worked out by hand and compared.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "base/hanko_error.h"
#include "machine/face_following.h"
#include "machine/face_map.h"
#include "machine/line_interpreter.h"
#include "machine_test_util.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A grid over ±half mm whose heights are those of the plane z = a + b·x + c·y.
FaceMap planeMap(int n, double half, double a, double b, double c)
{
    FaceMap m;
    for (int i = 0; i < n; ++i) {
        // Spaces the points evenly from -half to +half: n = 3 and half = 6 give -6, 0 and 6. n
        // must be at least 2, or the division is by zero.
        m.xs.push_back(-half + 2 * half * i / (n - 1));
        m.ys.push_back(-half + 2 * half * i / (n - 1));
    }
    // Y is the outer loop, so heights lie row by row and a point is at row * columns + column.
    // Code that indexes heights directly depends on this order.
    for (double y : m.ys)
        for (double x : m.xs)
            m.heights.push_back(a + b * x + c * y);
    // The frame is kept as text, so the digits come back from a file exactly as they were given.
    m.frame = Origin{QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("1.25")};
    m.measured = QDateTime(QDate(2026, 12, 18), QTime(4, 0), Qt::UTC);
    return m;
}

// Gives the message of the HankoError that f throws, or an empty string if it throws nothing, so
// isEmpty() stands for accepted. Other exceptions pass through and fail the test.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const HankoError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(FaceMap, ReadsBackWhatItWritesAndCarriesATiltBeyondTheGrid)
{
    // 0.2 mm across 15 mm in X, a little in Y: a plane, so bilinear is exact
    // everywhere, the margin outside the probed grid included.
    const FaceMap map = planeMap(3, 6.0, 0.03, 0.2 / 15, -0.004);
    const FaceMap back = readFaceMap(faceMapText(map));
    ASSERT_EQ(back.rows(), 3);
    ASSERT_EQ(back.columns(), 3);
    EXPECT_EQ(back.frame.z, QStringLiteral("1.25"));
    EXPECT_EQ(back.measured, map.measured);
    // The last two points lie outside the grid, which ends at 6 mm, so they test the carrying on
    // of the slope.
    for (const auto &[x, y] : {std::pair{0.0, 0.0}, {-6.0, 6.0}, {2.5, -1.25}, {7.5, 0.0}, {-7.4, -7.4}})
        EXPECT_NEAR(back.heightAt(x, y), 0.03 + 0.2 / 15 * x - 0.004 * y, 1e-3) << x << "," << y;
    // The extremes of a plane are at opposite corners, so the slopes add up whatever their signs:
    // 12 * (0.01333 + 0.004) is 0.208 mm.
    EXPECT_NEAR(back.highest() - back.lowest(), 12 * (0.2 / 15 + 0.004), 2e-3);
    // The steepest slope is the hypotenuse of the two, about 0.0139, which is close to 0.8
    // degrees.
    EXPECT_NEAR(back.tiltDegrees(), std::atan(std::hypot(0.2 / 15, 0.004)) * 180 / M_PI, 1e-3);

    // Between the points of a bowed face it interpolates, never overshoots.
    FaceMap bowed = planeMap(3, 5.0, 0, 0, 0);
    // Index 4 is row 1, column 1 of the 3 by 3 grid.
    bowed.heights[4] = 0.05; // the centre stands up
    EXPECT_NEAR(bowed.heightAt(0, 0), 0.05, 1e-12);
    EXPECT_NEAR(bowed.heightAt(2.5, 0), 0.025, 1e-12);
    // The middle of a cell weighs its four corners equally, and only one of them is raised: 0.05 /
    // 4 is 0.0125.
    EXPECT_NEAR(bowed.heightAt(2.5, 2.5), 0.0125, 1e-12);
}

TEST(FaceMap, RefusesABadFileNamingTheLine)
{
    const QByteArray head = "hanko face map 1\nframe 20 20 1\nmeasured 2026-12-18T04:00:00Z\ngrid 2 2\n";
    struct Case {
        const char *name;
        QByteArray text;
        // A fragment the message must contain, with the line number and the quoted line where the
        // case has one.
        const char *expected;
    };
    // Points must come row by row with X rising within a row, Y rising between rows, and the same
    // X values in each row. Each case breaks one rule, and the cases about the header write it out
    // themselves.
    const Case cases[] = {
        {"not a map", "X Y Z\n1 2 3\n", "面の測定ファイルではありません"},
        {"missing point", head + "-5 -5 0\n5 -5 0\n-5 5 0\n", "2行目2番目の点がありません"},
        {"repeated point", head + "-5 -5 0\n5 -5 0\n-5 5 0\n-5 5 0.1\n", "8行目「-5 5 0.1」: 同じ点"},
        {"columns out of order", head + "5 -5 0\n-5 -5 0\n", "6行目「-5 -5 0」: X が前の点より"},
        {"rows out of order", head + "-5 5 0\n5 5 0\n-5 -5 0\n5 -5 0\n", "7行目「-5 -5 0」: Y が前の行より"},
        {"not a grid", head + "-5 -5 0\n5 -5 0\n-4 5 0\n5 5 0\n", "7行目「-4 5 0」: X が1行目"},
        {"too many", head + "-5 -5 0\n5 -5 0\n-5 5 0\n5 5 0\n6 6 0\n", "9行目「6 6 0」: grid 2 2 より点が多すぎます"},
        {"bad number", head + "-5 -5 0\n5 -5 zero\n", "6行目「5 -5 zero」: 数値が読めません"},
        {"no frame", "hanko face map 1\nmeasured 2026-12-18T04:00:00Z\ngrid 2 2\n-5 -5 0\n5 -5 0\n-5 5 0\n5 5 0\n",
         "frame の行"},
        {"bad frame", "hanko face map 1\nframe 20 20\n", "2行目「frame 20 20」"},
        {"bad grid", "hanko face map 1\ngrid 1 3\n", "2行目「grid 1 3」: 行数と列数"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(messageOf([&] { readFaceMap(c.text); }).contains(QString::fromUtf8(c.expected)))
            << c.name << ": " << messageOf([&] { readFaceMap(c.text); }).toStdString();
}

TEST(FaceMap, FitsOnlyItsMaterialAndADepthItCanBeCutIn)
{
    const FaceMap map = planeMap(3, 6.0, 0, 0.01, 0);
    // The corner points of a 12 mm grid lie outside a 15 mm round face, not a 15 mm square one.
    EXPECT_TRUE(messageOf([&] { checkFaceMapFits(map, 15, true, 0.65); }).isEmpty());
    // The corner is 8.49 mm from the centre. That is outside a radius of 7.5 but just inside the
    // 8.5 of the 17 mm face accepted next.
    EXPECT_TRUE(messageOf([&] { checkFaceMapFits(map, 15, false, 0.65); }).contains(QStringLiteral("X-6.000 Y-6.000 が印材（直径 15.000 mm）の外")));
    EXPECT_TRUE(messageOf([&] { checkFaceMapFits(map, 17, false, 0.65); }).isEmpty());
    // The slope of 0.01 over 12 mm makes a spread of 0.12 mm, more than the depth of 0.1 offered
    // here, while 0.65 leaves room for it.
    EXPECT_TRUE(messageOf([&] { checkFaceMapFits(map, 15, true, 0.1); }).contains(QStringLiteral("高低差 0.120 mm")));
}

TEST(FaceMap, IsKeptForItsMountOnly)
{
    test::dataDir();
    // Clears a map kept by an earlier run, which would spoil the check that none is found.
    forgetFaceMap();
    const FaceMap map = planeMap(3, 5.0, 0.01, 0.001, 0);
    EXPECT_FALSE(loadFaceMapFor(map.frame).has_value());
    saveFaceMap(map);
    // The same frame with other digits still matches, so frames are compared by value and not as
    // text.
    const auto same = loadFaceMapFor(Origin{QStringLiteral("20.0"), QStringLiteral("20"), QStringLiteral("1.250")});
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(faceMapText(*same), faceMapText(map));
    EXPECT_FALSE(loadFaceMapFor(Origin{QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("1.3")}).has_value());
    forgetFaceMap();
    EXPECT_FALSE(QFile::exists(faceMapPath()));
}

TEST(FaceFollowing, CutsInShortPiecesAtTheFaceAndTravelsOverItsHighestPoint)
{
    const QStringList program = test::sampleProgram(5, 4.0, 0.5, true);
    const FaceMap map = planeMap(3, 5.0, 0.02, 0.2 / 15, 0.003);
    const QStringList followed = followFaceMap(program, map);
    // The spread is 10 * (0.01333 + 0.003), or 0.163 after rounding.
    EXPECT_TRUE(followed.front().startsWith(QStringLiteral("(FACE MAP 3x3 SPREAD 0.163 MEASURED 2026-12-18T04:00:00Z")));
    EXPECT_TRUE(followsFaceMap(followed));
    EXPECT_FALSE(followsFaceMap(program));

    // Replay both: the followed program must reach the same points at the
    // same depths below the face, in pieces of at most 0.5 mm.
    LineInterpreter in;
    int cuts = 0;
    for (const QString &line : followed) {
        in.step(line);
        // The face is taken at the end of each move, so depth is how far the tip ends below the
        // surface there.
        const double face = map.heightAt(in.px1, in.py1);
        const double depth = face - in.pz1;
        // A move counts as cutting only if it ends below the face at that point; all others are
        // travel and must meet the stricter height below.
        if (in.pz1 < map.highest() + 1e-9 && depth > 1e-6) {
            ++cuts;
            EXPECT_LE(std::hypot(in.px1 - in.px0, in.py1 - in.py0), kFacePieceMm + 1e-9) << line.toStdString();
            // Cuts end at one of two depths, 0.65 or 0.25, give or take rounding. A move straight
            // down or up in place may end at another.
            const bool known = std::abs(depth - 0.65) < 6e-4 || std::abs(depth - 0.25) < 6e-4
                               || (std::abs(in.px1 - in.px0) < 1e-9 && std::abs(in.py1 - in.py0) < 1e-9);
            EXPECT_TRUE(known) << line.toStdString() << " depth " << depth;
        } else {
            // Travel is measured from the highest point of the whole map, not from the face
            // beneath, so crossing a tilted face keeps the full 1 mm.
            EXPECT_GE(in.pz1, 1 + map.highest() - 1e-3) << line.toStdString();
        }
    }
    // Keeps the loop from passing with hardly a cut seen: more than 5 * 16 = 80 pieces are
    // required.
    EXPECT_GT(cuts, 5 * (8 / 0.5));
    EXPECT_NEAR(in.px1, 0, 1e-9); // it still ends where the program does

    // A program already following a map is refused, whatever map is offered.
    EXPECT_TRUE(messageOf([&] { followFaceMap(followed, map); }).contains(QStringLiteral("すでに面の補正")));
}

TEST(FaceFollowing, RefusesWhatItCannotFollowNamingTheLine)
{
    const FaceMap map = planeMap(3, 5.0, 0, 0.01, 0);
    struct Case {
        QStringList program;
        const char *expected;
    };
    // In the fourth case the plunge comes before X and Y are given, so there is no place to look
    // up a height for. The line at fault is the last of each program, which makes the reported
    // number, counted from 1, easy to check.
    const Case cases[] = {
        {{"G0 Z1", "G0 X0 Y0", "G2 X1 Y0 I0.5 J0 Z-0.1"}, "3行目「G2 X1 Y0 I0.5 J0 Z-0.1」は面の補正ができません: 直線以外"},
        {{"G91", "G1 X1 Z-0.1"}, "1行目「G91」は面の補正ができません: 相対座標"},
        {{"G0 Z1", "G92 X0 Y0"}, "2行目「G92 X0 Y0」は面の補正ができません: 座標系"},
        {{"G0 Z1", "G1 Z-0.5"}, "2行目「G1 Z-0.5」は面の補正ができません: X と Y"},
        {{"G0 X0 Y0", "G1 X1 Z-0.2 M3"}, "2行目「G1 X1 Z-0.2 M3」は面の補正ができません: 移動と同じ行"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(messageOf([&] { followFaceMap(c.program, map); }).contains(QString::fromUtf8(c.expected)))
            << messageOf([&] { followFaceMap(c.program, map); }).toStdString();
}
