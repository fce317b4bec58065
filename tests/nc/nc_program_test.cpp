/*
 * Builds whole cutting programs from small designs and compares their lines, from the setup
 * through the main passes and the contour to the closing moves. Designs come from test::makeEmpty,
 * go frameless through makeFrameless and get blocks of strokes, followed by a render. The rest
 * checks the carving plane behind the passes, the refusal of bad settings, the bytes written to
 * disk and the stop for a second cutter. One long test runs each material size and measures how
 * far from the centre the tool goes.
 */
#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "base/hanko_error.h"
#include "nc/carving_plane.h"
#include "nc/main_pass.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "document/material_size.h"
#include "shapes/frames.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A 10 mm round design without a frame (white-text style).
void makeFrameless(SealDocument &doc, const QString &item = QStringLiteral("10"))
{
    test::makeEmpty(doc, item);
    // The empty design starts with a frame, and switching to the white style takes it away; the
    // assertion guards the tests that count on that.
    toggleFrameStyle(doc.design, FrameStyle::White);
    ASSERT_FALSE(doc.design.hasFrame());
}

// Both ends of each range are included. The render comes after the last stroke because the cells
// are written directly.
void setStrokes(SealDocument &doc, int x0, int x1, int y0, int y1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
}

} // namespace

TEST(NcProgram, DesignWithNothingToCutIsSevenLines)
{
    SealDocument doc;
    makeFrameless(doc);
    // Setup and closing moves remain even when there are no passes between them.
    EXPECT_EQ(buildNcProgram(doc.design, {}), QStringList({"S850", "F500", "G0 Z1", "M3", "G0 Z1", "G0 X0Y0", "M5"}));
    NcSettings s;
    s.spindle = QStringLiteral("1000");
    s.feedReturn = QStringLiteral("150");
    EXPECT_EQ(buildNcProgram(doc.design, s).mid(0, 2), QStringList({"S1000", "F150"}));
}

TEST(NcProgram, FramelessDesignUsesTheAdjustedDiameter)
{
    // Without a frame the diameter grows by (side - 40) / (side - 60): 10 * 200 / 180 for side
    // 240, 12 * 240 / 220 for side 280. With a frame the text stays as it is.
    EXPECT_EQ(diameterInForce(QStringLiteral("10"), false, 240), QStringLiteral("11.1111111111111"));
    EXPECT_EQ(diameterInForce(QStringLiteral("10"), true, 240), QStringLiteral("10"));
    EXPECT_EQ(diameterInForce(QStringLiteral("12"), false, 280), QStringLiteral("13.0909090909091"));
    // Too large to scale: named as typed, not as the overflowed value.
    try {
        // 1.7e308 is still a valid double, but times 200 / 180 it passes the largest one, about
        // 1.8e308.
        diameterInForce(QStringLiteral("1.7e308"), false, 240);
        ADD_FAILURE();
    } catch (const HankoError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"1.7e308\""))) << e.message().toStdString();
    }

    SealDocument doc;
    makeFrameless(doc);
    setStrokes(doc, 116, 122, 117, 121);
    const QStringList program = buildNcProgram(doc.design, {});
    // The passes as they run on the adjusted text (not on 10 * 200 / 180 in full).
    NcSettings adjusted;
    // The diameter goes on as text with fifteen digits, so the passes have to be computed from
    // that text to match to the last digit.
    adjusted.diameter = QStringLiteral("11.1111111111111");
    QStringList passes;
    mainPasses(carvingPlane(doc.design), 240, 240, adjusted, passes);
    // The first four lines are the setup: S, F, G0 Z1 and M3.
    EXPECT_EQ(program.mid(4, passes.size()), passes);
    // Start cell (117, 118): -2.5 and -1.5 pixels of 11.1111111111111 / 200 mm, turned by a half turn.
    EXPECT_EQ(passes[1], QStringLiteral("G00 X0.139 Y0.083"));
    EXPECT_EQ(program.last(3), QStringList({"G0 Z1", "G0 X0Y0", "M5"}));
    EXPECT_TRUE(program.contains(QStringLiteral("(3rinkaku-1)")));
}

TEST(NcProgram, CarvingPlaneFollowsTheStyle)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    ASSERT_TRUE(doc.design.hasFrame());
    setStrokes(doc, 100, 110, 100, 110);
    doc.design.strokes.at(5, 5) = 1; // a stroke outside the material
    BytePlane carving = carvingPlane(doc.design);
    // Red-text style: the background inside the material is cut, strokes and frame stand.
    EXPECT_EQ(carving.at(120, 60), 1);
    EXPECT_EQ(carving.at(105, 105), 0);
    // Counted over the whole raster and compared once, rather than with an assertion for each of
    // the 57600 cells.
    int frameCut = 0, outsideCut = 0;
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 240; ++y) {
            frameCut += doc.design.frame.at(x, y) && carving.at(x, y);
            outsideCut += !doc.design.material.at(x, y) && carving.at(x, y);
        }
    EXPECT_EQ(frameCut, 0);
    EXPECT_EQ(outsideCut, 0);

    toggleFrameStyle(doc.design, FrameStyle::White);
    // Computed anew, since the plane above was made for the framed style.
    carving = carvingPlane(doc.design);
    // White-text style: only the strokes inside the material are cut.
    EXPECT_EQ(carving.at(105, 105), 1);
    EXPECT_EQ(carving.at(120, 60), 0);
    EXPECT_EQ(carving.at(5, 5), 0);
}

TEST(NcProgram, BadSettingsAreRefusedBeforeAnything)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    // Besides empty, zero and negative texts: 1e999 is too large for a double, nan is not a
    // positive number, and 10mm has text after the number.
    for (const char *d : {"", "abc", "0", "-3", "1e999", "nan", "10mm"}) {
        NcSettings s;
        s.diameter = QString::fromLatin1(d);
        try {
            buildNcProgram(doc.design, s);
            ADD_FAILURE() << d;
        } catch (const HankoError &e) {
            // The message has to name the setting and quote the text as typed.
            EXPECT_TRUE(e.message().contains(QStringLiteral("印材直径"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1Char('"') + s.diameter + QLatin1Char('"')));
        }
    }
    NcSettings s;
    s.angle = QStringLiteral("30");
    try {
        buildNcProgram(doc.design, s);
        ADD_FAILURE();
    } catch (const HankoError &e) {
        // Only multiples of 45 degrees are accepted, and the message lists them.
        EXPECT_TRUE(e.message().contains(QStringLiteral("-135, -90, -45, 0, 45, 90, 135, 180")));
    }
    EXPECT_NO_THROW(validate(NcSettings{}));
    NcSettings spaced;
    // Spaces around the number are allowed.
    spaced.diameter = QStringLiteral(" 12.5 ");
    EXPECT_NO_THROW(validate(spaced));
}

TEST(NcProgram, FileIsAsciiWithCrLfAfterEveryLine)
{
    // The last line ends with CR LF too, while an empty program gives no bytes at all.
    EXPECT_EQ(ncFileBytes({"S850", "M5"}), QByteArray("S850\r\nM5\r\n"));
    EXPECT_EQ(ncFileBytes({}), QByteArray());
    const QString path = QDir(test::dataDir()).filePath(ncProgramFileName());
    writeNcFile(inzaisetProgram(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("$H\r\nG92 X-20.0 Y-20.0 Z2.0\r\nG0X0Y0\r\nG0Z0\r\n"));
}

TEST(NcProgram, UnwritableFolderFailsWithoutAFile)
{
    // The folder "missing" is not created by the write, so opening the file there fails.
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("missing/tyokokudata.nc"));
    EXPECT_THROW(writeNcFile({"M5"}, path), HankoError);
    EXPECT_FALSE(QFile::exists(path));
    // An existing file is replaced whole or not at all.
    const QString existing = QDir(test::dataDir()).filePath(ncProgramFileName());
    writeNcFile({"OLD"}, existing);
    writeNcFile({"NEW", "M5"}, existing);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("NEW\r\nM5\r\n"));
}

TEST(NcProgram, CoordinatesBeyondTheNumberRangeAreRefused)
{
    // A positive diameter so large that a coordinate in thousandths no longer
    // fits a 64-bit count must not turn into a wrong coordinate.
    SealDocument doc;
    makeFrameless(doc);
    setStrokes(doc, 100, 110, 100, 110);
    const QString path = QDir(test::dataDir()).filePath(ncProgramFileName());
    // At 1e17 one cell is about 5.6e14 mm, and a stroke 19.5 cells from the centre lies near
    // 1.08e16 mm, over the limit of about 9.22e15. The two larger values fail as well, the last
    // already when it is scaled.
    for (const char *d : {"1e17", "1e300", "1.7e308"}) {
        NcSettings s;
        s.diameter = QString::fromLatin1(d);
        try {
            buildNcProgram(doc.design, s);
            ADD_FAILURE() << d;
        } catch (const HankoError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("印材直径"))) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(path));
    // The largest diameters that still fit are written as they are.
    NcSettings s;
    // The radius is about 5.6e12 mm here, or 5.6e15 thousandths, well inside a 64-bit count.
    s.diameter = QStringLiteral("1e13");
    EXPECT_NO_THROW(buildNcProgram(doc.design, s));
}

TEST(NcProgram, EverySizeStaysOnTheMaterial)
{
    // Every material size, framed and frameless, with a noisy design over the
    // whole raster: every point the tool visits lies on the material face.
    static const QRegularExpression point(QStringLiteral("^G0[01] X(-?\\d+\\.\\d+) Y(-?\\d+\\.\\d+)( F\\d+)?$"));
    for (const QString &item : materialItems()) {
        const MaterialSize m = *materialFromItem(item);
        for (bool frame : {true, false}) {
            SealDocument doc;
            if (frame)
                test::makeEmpty(doc, item);
            else
                makeFrameless(doc, item);
            const int S = doc.side();
            ASSERT_EQ(S, m.side());
            // A repeating pattern that sets about half the cells, plus one solid block, reaching
            // over the edge of the material so that clipping is tested as well.
            for (int x = 0; x < S; ++x)
                for (int y = 0; y < S; ++y)
                    doc.design.strokes.at(x, y) = (x * 7 + y * 13) % 11 < 6 || (x > S / 2 && y < S / 3);
            doc.design.render();
            NcSettings s;
            // The diameter setting takes the bare number, so the leading 角 of square items is cut
            // off.
            s.diameter = item.startsWith(QStringLiteral("角")) ? item.mid(1) : item;
            s.angle = frame ? QStringLiteral("0") : QStringLiteral("45");
            s.reciprocate = true;
            const QStringList program = buildNcProgram(doc.design, s);
            const double scale = frame ? 1.0 : double(S - 40) / (S - 60);
            // The farthest point of a square face is its corner, mm / sqrt(2) from the centre; of
            // a round one, mm / 2. A frameless 10 mm round with side 240 may reach 5 * 200 / 180 =
            // 5.556 mm, and 0.002 covers the rounding of the written coordinates.
            const double reach = (m.square ? m.mm / std::sqrt(2.0) : m.mm / 2) * scale + 0.002;
            int points = 0;
            for (const QString &line : program) {
                const auto match = point.match(line);
                // Height moves and the way home are no cutting points. Every other line starting
                // with G0, which includes G00 and G01, must match the pattern, so an unexpected
                // form fails instead of being passed over.
                if (!line.startsWith(QStringLiteral("G0")) || line == QStringLiteral("G0 X0Y0")
                    || line.startsWith(QStringLiteral("G0 Z")) || line.contains(QLatin1Char('Z')))
                    continue;
                ASSERT_TRUE(match.hasMatch()) << line.toStdString();
                ++points;
                const double r = std::hypot(match.captured(1).toDouble(), match.captured(2).toDouble());
                ASSERT_LE(r, reach) << item.toStdString() << (frame ? " framed " : " frameless ") << line.toStdString();
            }
            // Shows that points were really measured and not all lines skipped.
            EXPECT_GT(points, 100) << item.toStdString();
            EXPECT_EQ(program.last(3), QStringList({"G0 Z1", "G0 X0Y0", "M5"}));
            const QImage impression = renderImpression(doc.design, &doc.selection.moved);
            EXPECT_EQ(impression.size(), QSize(S, S));
        }
    }
}

TEST(NcProgram, AContourToolOfItsOwnStopsForTheBitChangeBetweenThePasses)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 100; x < 140; ++x)
        for (int y = 100; y < 140; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
    NcSettings s;
    const QStringList plain = buildNcProgram(doc.design, s);
    // The same cutter named again changes nothing.
    s.contourTool = s.tool;
    EXPECT_EQ(buildNcProgram(doc.design, s), plain);

    s.contourTool = CuttingTool{CutterKind::VBit, 60, 0.05};
    const QStringList changed = buildNcProgram(doc.design, s);
    // indexOf gives -1 when the mark is missing, which the assertion catches before the position
    // is used to split the program.
    const qsizetype contour = plain.indexOf(QStringLiteral("(3rinkaku-1)"));
    ASSERT_GT(contour, 0);
    // The tool is raised and the spindle stopped before M0 waits for the bit change; afterwards
    // the spindle starts again and G4 dwells before cutting goes on. The mark in between names the
    // new cutter.
    const QStringList stop = {"G0 Z1", "M5", "(TOOL CHANGE v:60:0.05)", "M0", "M3", "G4 P2"};
    EXPECT_EQ(changed, plain.mid(0, contour) + stop + plain.mid(contour));
    // The third line of the stop is the mark, and it must read back as the very tool that was set.
    EXPECT_EQ(toolChangeAt(changed[contour + 2]), s.contourTool);
    // The first text has the right form but 0 as its first number, so the form alone does not make
    // a mark.
    for (const char *notAMark : {"(TOOL CHANGE v:0:0.1)", "(TOOL CHANGE)", "(3rinkaku-1)", "M0"})
        EXPECT_FALSE(toolChangeAt(QString::fromLatin1(notAMark))) << notAMark;

    // The main tool is still good here, so the contour tool is checked in its own right.
    s.contourTool = CuttingTool{CutterKind::Flat, 30, 0};
    EXPECT_THROW(buildNcProgram(doc.design, s), HankoError);
}
