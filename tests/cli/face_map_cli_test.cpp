// Following a probed face from the command line: the program made for it, the
// simulation with and without it, and a stream that follows the mount's map
// once and never twice.
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "machine/face_map.h"
#include "test_support.h"

using namespace hanko;

namespace {

const QString kFaceDesign = QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png");

// A face 0.2 mm higher at +7.5 mm than at -7.5 mm, probed on 3 × 3 points
// for the default origin (20, 20, 1).
const QByteArray kTiltedFace = "hanko face map 1\nframe 20 20 1\nmeasured 2026-12-18T04:00:00Z\ngrid 3 3\n"
                               "-4.5 -4.5 -0.060\n0 -4.5 0.000\n4.5 -4.5 0.060\n"
                               "-4.5 0 -0.060\n0 0 0.000\n4.5 0 0.060\n"
                               "-4.5 4.5 -0.060\n0 4.5 0.000\n4.5 4.5 0.060\n";

// Gives back the path, so a call can stand straight inside an argument list. The file is closed
// when f goes out of scope, so its bytes are written out before hanko is started on it.
QString write(const QString &name, const QByteArray &bytes)
{
    const QString path = test::dataDir() + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that can't be opened reads as empty, so a missing program fails the comparison that
// follows instead of stopping the test here.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The spreads of the "深さ … mm: 実際 …（差 S mm）" lines, in order.
QList<double> depthSpreads(const QString &text)
{
    // The one capture group is the spread S. Depth lines of another shape are skipped without a
    // word, so callers check the number of spreads or read them with a default.
    static const QRegularExpression spread(QStringLiteral("深さ [0-9.]+ mm: 実際 [0-9.]+～[0-9.]+ mm（差 ([0-9.]+) mm）"));
    QList<double> out;
    for (auto it = spread.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).toDouble();
    return out;
}

} // namespace

TEST(FaceMapCli, NcWritesAProgramThatFollowsTheMapAndSimulateShowsWhatItMends)
{
    // The same map file serves as input to both nc and simulate below, so the correction and the
    // simulated face come from one set of heights.
    const QString face = write(QStringLiteral("face.txt"), kTiltedFace);
    const QString plain = test::dataDir() + QStringLiteral("/plain.nc"), followed = test::dataDir() + QStringLiteral("/followed.nc");
    ASSERT_EQ(test::runHanko({"nc", kFaceDesign, "-o", plain}), 0);
    QByteArray err;
    ASSERT_EQ(test::runHanko({"nc", kFaceDesign, "--face-map", face, "-o", followed}, nullptr, &err), 0) << err.constData();
    // The spread is the highest point less the lowest: 0.060 − (−0.060) = 0.120. The header marks
    // the program as following a map.
    EXPECT_TRUE(read(followed).startsWith("(FACE MAP 3x3 SPREAD 0.120 MEASURED 2026-12-18T04:00:00Z)\r\n"));
    // Following the map cuts long moves into short pieces with their own Z, so the followed
    // program must have more lines than the plain one.
    EXPECT_GT(read(followed).count('\n'), read(plain).count('\n'));

    QByteArray out;
    // A program that follows no map is simulated twice on the probed face, as it stands and with
    // the correction. The report holds both results in that order.
    ASSERT_EQ(test::runHanko({"simulate", plain, "--design", kFaceDesign, "--face-map", face}, &out, &err), 0) << err.constData();
    const QString text = QString::fromUtf8(out);
    ASSERT_TRUE(text.startsWith(QStringLiteral("面の補正なし:\n  削りすぎ "))) << out.constData();
    ASSERT_TRUE(text.contains(QStringLiteral("\n面の補正あり:\n  削りすぎ "))) << out.constData();
    // Contour and main depth, without then with: the tilt is in the depth until it is followed.
    const QList<double> spreads = depthSpreads(text);
    // Two depths in two simulations make four spreads. This has to hold before the indexing below.
    ASSERT_EQ(spreads.size(), 4) << out.constData();
    // The face rises 0.12 mm over the 9 mm between the outer points, about 0.0133 mm per mm. A
    // spread above 0.12 means the cuts reach past the probed points, where the heights have to be
    // carried on outwards.
    EXPECT_GT(spreads[0], 0.12);
    EXPECT_GT(spreads[1], 0.12);
    // With the correction the tilt is nearly gone from both depths. The 0.01 mm left over allows
    // for rounding and for following the slope in pieces.
    EXPECT_LE(spreads[2], 0.01);
    EXPECT_LE(spreads[3], 0.01);

    // A tilt typed in gives the same kind of figures; the followed program is simulated as it is.
    ASSERT_EQ(test::runHanko({"simulate", plain, "--design", kFaceDesign, "--tilt", "0.76,0"}, &out, &err), 0) << err.constData();
    // Index 3 is the main depth with correction. The default of 1 is far above the limit, so a
    // missing line fails the check rather than reading past the end of the list.
    EXPECT_LE(depthSpreads(QString::fromUtf8(out)).value(3, 1), 0.01) << out.constData();
    // The map is given here as the shape of the face, not as a correction to add. The report
    // therefore has one part with two spreads, and index 1 is its main depth.
    ASSERT_EQ(test::runHanko({"simulate", followed, "--design", kFaceDesign, "--face-map", face}, &out, &err), 0) << err.constData();
    EXPECT_FALSE(out.contains("面の補正なし")) << out.constData();
    EXPECT_LE(depthSpreads(QString::fromUtf8(out)).value(1, 1), 0.01) << out.constData();
}

TEST(FaceMapCli, BadMapsAndDoubleCorrectionAreRefusedWithTheReason)
{
    const QString face = write(QStringLiteral("face.txt"), kTiltedFace);
    const QString plain = test::dataDir() + QStringLiteral("/plain.nc"), followed = test::dataDir() + QStringLiteral("/followed.nc");
    ASSERT_EQ(test::runHanko({"nc", kFaceDesign, "-o", plain}), 0);
    ASSERT_EQ(test::runHanko({"nc", kFaceDesign, "--face-map", face, "-o", followed}), 0);
    QByteArray broken = kTiltedFace;
    // The text occurs once, in the last line of the map, so this drops the third point of the
    // third row, the very point the message has to name.
    broken.replace("4.5 4.5 0.060\n", "");
    // The last point goes up to 0.900 while the lowest stays at −0.060, which gives the 0.960 mm
    // in the message. replace() works in place, so it is done on a copy of the shared constant.
    const QByteArray steep = QByteArray(kTiltedFace).replace("4.5 4.5 0.060", "4.5 4.5 0.900");
    // The leading line break limits the change to X at the start of a line, so the first point of
    // each of the three rows moves to −7.4. The first of them, (−7.4, −4.5), is 8.66 mm from the
    // centre, outside the 6.75 mm radius.
    const QByteArray wide = QByteArray(kTiltedFace).replace("\n-4.5 ", "\n-7.4 ");
    // The map files are written while this table is filled in, and two rows need the plain and
    // followed programs made above. Status 1 stands for a map or program that can't be used, 2 for
    // options that contradict each other.
    const struct {
        const char *name;
        QStringList args;
        int status;
        QString said;
    } rows[] = {
        {"a missing point", {"nc", kFaceDesign, "--face-map", write("broken.txt", broken)}, 1, "点が足りません（grid 3 3 の3行目3番目の点がありません）"},
        {"a spread deeper than the cut", {"nc", kFaceDesign, "--face-map", write("steep.txt", steep)}, 1, "高低差 0.960 mm"},
        {"a point off the face", {"simulate", plain, "--design", kFaceDesign, "--face-map", write("wide.txt", wide)}, 1,
         "X-7.400 Y-4.500 が印材（直径 13.500 mm）の外"},
        {"a program that follows a map already",
         {"stream", followed, "--device", "sim", "--mount", "--face-map", face}, 1, "すでに面の補正"},
        {"a map without a mounted frame", {"stream", plain, "--device", "sim", "--face-map", face}, 1, "--mount を付けるか"},
        {"a map of another mount",
         {"stream", plain, "--device", "sim", "--mount", "--face-map",
          write("other.txt", QByteArray(kTiltedFace).replace("frame 20 20 1", "frame 20 20 1.5"))},
         1, "原点 X20 Y20 Z1.5 で測ったもの"},
        {"both a map and none", {"stream", plain, "--device", "sim", "--face-map", face, "--no-face-map"}, 2,
         "--face-map and --no-face-map"},
        {"both a map and a tilt", {"simulate", plain, "--design", kFaceDesign, "--face-map", face, "--tilt", "1,0"}, 2,
         "--face-map and --tilt"},
    };
    for (const auto &row : rows) {
        QByteArray err;
        // These are EXPECTs so that one failing row doesn't hide the others. The row's name is
        // printed to tell them apart.
        EXPECT_EQ(test::runHanko(row.args, nullptr, &err), row.status) << row.name << ": " << err.constData();
        EXPECT_TRUE(QString::fromUtf8(err).contains(row.said)) << row.name << ": " << err.constData();
    }
}

TEST(FaceMapCli, AStreamOnTheMountFollowsItsKeptMapUnlessToldNot)
{
    // A short program: two cuts across the face.
    const QString program = write(QStringLiteral("two.nc"), "S850\r\nF500\r\nG0 Z1\r\nM3\r\nG00 X-4.0 Y0.0\r\nG01 Z-0.65 F300\r\n"
                                                            "G01 X4.0 Y0.0\r\nG00 Z1.0 F1000\r\nM5\r\n");
    // Keeps the map as the mount's own. The stream below names no map file and has to find this
    // one by itself.
    saveFaceMap(readFaceMap(kTiltedFace));
    QByteArray err;
    // --mount is what brings the kept map in. --pause 0 is passed in both runs, so they differ in
    // --no-face-map alone.
    ASSERT_EQ(test::runHanko({"stream", program, "--device", "sim", "--mount", "--pause", "0"}, nullptr, &err), 0) << err.constData();
    EXPECT_TRUE(err.contains("面の補正：有効（高低差 0.12 mm）")) << err.constData();
    // Two lines made 18 pieces of at most 0.5 mm, and the header.
    EXPECT_TRUE(err.contains("送信 25/25 行, ok 25")) << err.constData();
    // The map is still kept, but the option overrides it. The nine lines of the file then go out
    // as written, which is what 9/9 checks.
    ASSERT_EQ(test::runHanko({"stream", program, "--device", "sim", "--mount", "--pause", "0", "--no-face-map"}, nullptr, &err), 0)
        << err.constData();
    EXPECT_TRUE(err.contains("面の補正：無効")) << err.constData();
    EXPECT_TRUE(err.contains("送信 9/9 行, ok 9")) << err.constData();
    // Clears the kept map, so a later stream on the mount doesn't start following it.
    forgetFaceMap();
}
