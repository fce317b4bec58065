#include <gtest/gtest.h>

#include "qt_print.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <numbers>

#include "base/hanko_error.h"
#include "machine/cut_simulation.h"
#include "machine/cut_simulation_job.h"
#include "machine/face_following.h"
#include "machine/laser_simulation.h"
#include "nc/laser_program.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "shapes/frames.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A 10 mm design (0.05 mm a pixel) whose only standing parts are a vertical
// stroke at columns 118..121, rows 60..179 (0.2 mm wide), and the one frame
// pixel that makes it a framed design: everything else on the face is cut.
SealDocument thinStrokeDesign()
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (int x = 0; x < doc.side(); ++x)
        for (int y = 0; y < doc.side(); ++y)
            doc.design.frame.at(x, y) = 0;
    doc.design.frame.at(120, 25) = 1;
    for (int x = 118; x < 122; ++x)
        for (int y = 60; y < 180; ++y)
            doc.design.strokes.at(x, y) = 1;
    doc.design.render();
    return doc;
}

bool strokeCell(int x, int y) { return x >= 118 && x < 122 && y >= 60 && y < 180; }

// One straight cut through the face's centre along X at the depth given.
QStringList straightCut(const QString &depth)
{
    return {QStringLiteral("S850"), QStringLiteral("F500"), QStringLiteral("G0 Z1"), QStringLiteral("M3"),
            QStringLiteral("G00 X-2.0 Y0.0"), QStringLiteral("G01 Z-") + depth + QStringLiteral(" F300"),
            QStringLiteral("G01 X2.0 Y0.0"), QStringLiteral("G00 Z1.0 F1000"), QStringLiteral("M5")};
}

// Width (mm) of the groove across the face's centre column, and its deepest point.
std::pair<double, double> grooveAtCentre(const CutSimulation &sim)
{
    const int i = sim.face.cols() / 2;
    int cut = 0;
    double deepest = 0;
    for (int j = 0; j < sim.face.rows(); ++j) {
        cut += sim.face.cut(i, j);
        deepest = std::max(deepest, static_cast<double>(sim.face.depth(i, j)));
    }
    return {cut * sim.cellMm(), deepest};
}

size_t printing(const std::vector<uint8_t> &plane, const CutSimulation &sim, bool (*where)(int, int))
{
    size_t n = 0;
    for (int y = 0; y < sim.H; ++y)
        for (int x = 0; x < sim.W; ++x)
            n += where(x, y) && plane[static_cast<size_t>(y) * sim.W + x];
    return n;
}

} // namespace

TEST(CuttingTool, ParsesAndRefusesToolTexts)
{
    const struct {
        const char *text;
        bool ok;
        CutterKind kind;
        double angle, width;
    } rows[] = {
        {"v:30:0.1", true, CutterKind::VBit, 30, 0.1},
        {" V:60:0 ", true, CutterKind::VBit, 60, 0},
        {"flat:0.05", true, CutterKind::Flat, 30, 0.05},
        {"flat:0", false, {}, 0, 0},
        {"flat:-1", false, {}, 0, 0},
        {"flat:11", false, {}, 0, 0},
        {"v:180:0.1", false, {}, 0, 0},
        {"v:0:0.1", false, {}, 0, 0},
        {"v:30:-0.1", false, {}, 0, 0},
        {"v:30", false, {}, 0, 0},
        {"v:30:0.1:2", false, {}, 0, 0},
        {"flat:abc", false, {}, 0, 0},
        {"ball:1", false, {}, 0, 0},
        {"", false, {}, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        if (!r.ok) {
            EXPECT_THROW(parseTool(QString::fromLatin1(r.text)), HankoError);
            continue;
        }
        const CuttingTool t = parseTool(QString::fromLatin1(r.text));
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_DOUBLE_EQ(t.width, r.width);
        if (t.kind == CutterKind::VBit) {
            EXPECT_DOUBLE_EQ(t.angleDeg, r.angle);
        }
        EXPECT_EQ(parseTool(toolText(t)), t);
    }
    // The default: 0.45 mm wide at the surface at the main depth of 0.65 mm.
    EXPECT_NEAR(2 * CuttingTool{}.radiusAt(0.65), 0.448, 0.001);
}

TEST(CutSimulation, AStraightCutByAFlatToolIsAGrooveOfItsWidth)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    for (const double diameter : {0.1, 0.2, 0.5, 1.0}) {
        SCOPED_TRACE(diameter);
        NcSettings s;
        s.tool = {CutterKind::Flat, 0, diameter};
        const CutSimulation sim = simulateCut(straightCut(QStringLiteral("0.5")), doc.design, s);
        const auto [width, depth] = grooveAtCentre(sim);
        EXPECT_NEAR(width, diameter, 1e-9);
        EXPECT_NEAR(depth, 0.5, 1e-6);
        // Along the cut the groove runs 4 mm plus the tool's width.
        int along = 0;
        for (int i = 0; i < sim.face.cols(); ++i)
            along += sim.face.cut(i, sim.face.rows() / 2);
        EXPECT_NEAR(along * sim.cellMm(), 4 + diameter, 1e-9);
    }
}

TEST(CutSimulation, AVBitGrooveWidensWithDepthAsItsAngleSays)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    const struct {
        double angle, tip;
        const char *depth;
    } rows[] = {{30, 0.1, "0.2"}, {30, 0.1, "0.4"}, {30, 0.1, "0.65"}, {60, 0.1, "0.4"}, {90, 0, "0.25"}};
    double previous = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.depth) + " at " + std::to_string(r.angle));
        NcSettings s;
        s.tool = {CutterKind::VBit, r.angle, r.tip};
        const double depth = QString::fromLatin1(r.depth).toDouble();
        const CutSimulation sim = simulateCut(straightCut(QString::fromLatin1(r.depth)), doc.design, s);
        const auto [width, deepest] = grooveAtCentre(sim);
        const double slope = std::tan(r.angle / 2 * std::numbers::pi / 180);
        // Counted in whole cells: within a cell on each side.
        EXPECT_NEAR(width, r.tip + 2 * depth * slope, 2 * sim.cellMm());
        // The nearest cell centres lie half a cell off the axis.
        EXPECT_NEAR(deepest, depth - std::max(0.0, sim.cellMm() / 2 - r.tip / 2) / slope, 1e-6);
        // The flank: 0.1 mm off the tip's edge the cut is 0.1 / tan(half angle) shallower.
        const int i = sim.face.cols() / 2, j = sim.face.rows() / 2 + static_cast<int>(std::lround((r.tip / 2 + 0.1) / sim.cellMm()));
        const double off = (j + 0.5 - sim.face.rows() / 2.0) * sim.cellMm() - r.tip / 2;
        EXPECT_NEAR(sim.face.depth(i, j), std::max(0.0, depth - off / slope), 1e-5);
        if (r.angle == 30) {
            EXPECT_GT(width, previous);
            previous = width;
        }
    }
}

TEST(CutSimulation, AProgramWithNoCutPredictsTheDesignsOwnImpression)
{
    // A framed design with its whole face drawn: nothing to cut.
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("12"));
    for (int x = 0; x < doc.side(); ++x)
        for (int y = 0; y < doc.side(); ++y)
            doc.design.strokes.at(x, y) = doc.design.material.at(x, y);
    doc.design.render();
    const QStringList program = buildNcProgram(doc.design, {});
    ASSERT_EQ(program.size(), 7);
    const CutSimulation sim = simulateCut(program, doc.design, {});
    EXPECT_EQ(sim.predicted, sim.intended);
    EXPECT_EQ(sim.report.overCutMm2, 0);
    EXPECT_EQ(sim.report.leftStandingMm2, 0);
    EXPECT_EQ(sim.report.agreement, 1);
    EXPECT_TRUE(sim.report.overCut.empty() && sim.report.leftStanding.empty());
    const QImage impression = renderImpression(doc.design);
    EXPECT_EQ(predictedImpression(sim).size(), impressionImage(impression).size());

    // The same empty program against a design with something to cut leaves
    // all of it standing.
    SealDocument stroke = thinStrokeDesign();
    const CutSimulation left = simulateCut(program, stroke.design, {});
    size_t toCut = 0;
    for (size_t p = 0; p < left.material.size(); ++p)
        toCut += left.material[p] && !left.intended[p];
    EXPECT_NEAR(left.report.leftStandingMm2, static_cast<double>(toCut) * 0.05 * 0.05, 1e-9);
    EXPECT_EQ(left.report.overCutMm2, 0);
}

TEST(CutSimulation, AStrokeThinnerThanTheToolIsReportedEatenWhereItIs)
{
    SealDocument doc = thinStrokeDesign();
    NcSettings s;
    s.diameter = QStringLiteral("10");
    const CutSimulation sim = simulateCut(buildNcProgram(doc.design, s), doc.design, s);
    EXPECT_EQ(printing(sim.intended, sim, strokeCell), 4u * 120);
    EXPECT_EQ(printing(sim.predicted, sim, strokeCell), 0u); // 0.2 mm against 0.45 mm at the surface
    // The stroke is the largest spot cut too much, and the report says where.
    ASSERT_FALSE(sim.report.overCut.empty());
    const CutSpot &spot = sim.report.overCut.front();
    EXPECT_TRUE(strokeCell(static_cast<int>(spot.col), static_cast<int>(spot.row))) << spot.col << "," << spot.row;
    EXPECT_NEAR(spot.xMm, 0, 0.1);
    EXPECT_NEAR(spot.yMm, (120 - 120) * 0.05, 0.5);
    EXPECT_NEAR(spot.areaMm2, 0.2 * 6.0, 0.15);
    EXPECT_GE(sim.report.overCutMm2, spot.areaMm2);
    EXPECT_TRUE(reportLines(sim.report).front().startsWith(QStringLiteral("削りすぎ ")));
}

TEST(CutSimulation, WithCompensationTheThinStrokeStands)
{
    SealDocument doc = thinStrokeDesign();
    NcSettings s;
    s.compensate = true;
    const QStringList compensated = buildNcProgram(doc.design, s);
    EXPECT_NE(compensated, buildNcProgram(doc.design, NcSettings{}));
    const CutSimulation sim = simulateCut(compensated, doc.design, s);
    EXPECT_EQ(printing(sim.predicted, sim, strokeCell), 4u * 120);
    EXPECT_LT(sim.report.overCutMm2, 0.01);
    // The price: a band round the stroke stays, and the simulation says so.
    EXPECT_GT(sim.report.leftStandingMm2, 0.1);
    ASSERT_FALSE(sim.report.leftStanding.empty());
}

TEST(ToolCompensation, LeavesTheProgramAloneWhenOffOrWhenTheToolIsOneCellWide)
{
    SealDocument doc = thinStrokeDesign();
    const QStringList plain = buildNcProgram(doc.design, {});
    NcSettings otherTool;
    otherTool.tool = {CutterKind::Flat, 0, 1.0};
    EXPECT_EQ(buildNcProgram(doc.design, otherTool), plain); // the tool alone changes nothing
    NcSettings oneCell;
    oneCell.compensate = true;
    oneCell.tool = {CutterKind::Flat, 0, 0.05}; // a 10 mm design: 0.05 mm a pixel
    EXPECT_EQ(buildNcProgram(doc.design, oneCell), plain);
    NcSettings badTool;
    badTool.tool = {CutterKind::Flat, 0, 0};
    EXPECT_THROW(buildNcProgram(doc.design, badTool), HankoError);
}

TEST(CutSimulation, AOneCellFlatToolPredictsTheDesignRotatedAndMirrored)
{
    // Whatever angle and mirror the program was made with, a tool exactly one
    // cell wide reproduces the design (a frameless one too: its scale differs).
    SealDocument framed = thinStrokeDesign();
    for (int x = 60; x < 100; ++x)
        for (int y = 140; y < 150; ++y)
            framed.design.strokes.at(x, y) = 1;
    framed.design.render();
    SealDocument frameless;
    test::makeEmpty(frameless, QStringLiteral("10"));
    toggleFrameStyle(frameless.design, FrameStyle::White);
    for (int x = 60; x < 100; ++x)
        for (int y = 70; y < 150; ++y)
            frameless.design.strokes.at(x, y) = (x / 7 + y / 9) % 2;
    frameless.design.render();
    for (const char *angle : {"0", "90", "-135", "180"}) {
        for (const bool mirror : {false, true}) {
            for (SealDocument *doc : {&framed, &frameless}) {
                SCOPED_TRACE(std::string(angle) + (mirror ? " mirrored" : "") + (doc == &framed ? " framed" : " frameless"));
                NcSettings s;
                s.angle = QString::fromLatin1(angle);
                s.mirror = mirror;
                const double pixel = doc == &framed ? 0.05 : 10.0 / (240 - 60);
                s.tool = {CutterKind::Flat, 0, pixel};
                const CutSimulation sim = simulateCut(buildNcProgram(doc->design, s), doc->design, s);
                // Diagonal angles put the tool's circle across cell corners.
                EXPECT_GE(sim.report.agreement, 0.999);
            }
        }
    }
}

TEST(CutSimulation, RefusesUnreadableLinesAndBadTools)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    EXPECT_THROW(simulateCut({QStringLiteral("G01 Xabc Y0")}, doc.design, {}), HankoError);
    NcSettings bad;
    bad.tool.angleDeg = 0;
    EXPECT_THROW(simulateCut({}, doc.design, bad), HankoError);
    NcSettings badAngle;
    badAngle.angle = QStringLiteral("x");
    EXPECT_THROW(simulateCut({}, doc.design, badAngle), HankoError);
}

TEST(CutSimulation, PicturesHaveTheImpressionsFormAndMarkTheDifferences)
{
    SealDocument doc = thinStrokeDesign();
    const CutSimulation sim = simulateCut(buildNcProgram(doc.design, {}), doc.design, {});
    const QImage predicted = predictedImpression(sim), relief = reliefImage(sim), diff = differenceImage(sim);
    EXPECT_EQ(predicted.size(), QSize(200, 200));
    EXPECT_EQ(predicted.format(), QImage::Format_ARGB32);
    EXPECT_EQ(relief.size(), QSize(400, 400));
    EXPECT_EQ(diff.size(), QSize(400, 400));
    // The stroke's middle: paper in the impression, over-cut in the difference.
    EXPECT_EQ(predicted.pixel(100, 100), kImpressionPaper);
    EXPECT_EQ(diff.pixel(2 * 100, 2 * 100), kOverCutColour);
    // The cut face is darker than the uncut face at the material's edge.
    EXPECT_LT(qGray(relief.pixel(200, 200)), 255);
}

TEST(CutSimulationJob, RunsInTheBackgroundAndReportsTheResultOrTheFailure)
{
    SealDocument doc = thinStrokeDesign();
    CutSimulationJob job;
    std::shared_ptr<const CutSimulationResult> result;
    QStringList failures;
    QEventLoop loop;
    QObject::connect(&job, &CutSimulationJob::finished, &loop, [&](std::shared_ptr<const CutSimulationResult> r) {
        result = std::move(r);
        loop.quit();
    });
    QObject::connect(&job, &CutSimulationJob::failed, &loop, [&](const QString &m) {
        failures << m;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(job.start(doc.design, {}));
    EXPECT_FALSE(job.start(doc.design, {})); // one at a time
    loop.exec();
    ASSERT_TRUE(result);
    EXPECT_FALSE(job.running());
    EXPECT_EQ(result->predicted, predictedImpression(simulateCut(buildNcProgram(doc.design, {}), doc.design, {})));
    EXPECT_FALSE(result->relief.isNull());
    EXPECT_TRUE(failures.isEmpty());

    result.reset();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(job.start(doc.design, {}, QStringList{QStringLiteral("G01 X? Y0")}));
    loop.exec();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.front().isEmpty());
    EXPECT_FALSE(result);

    // A laser program is burned by the laser's spot, not cut by the cutter.
    LaserSettings laser;
    laser.kind = LaserKind::Stamp;
    const QStringList burn = buildLaserProgram(doc.design, laser);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(job.start(doc.design, {}, burn));
    loop.exec();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->predicted, predictedImpression(simulateLaser(burn, doc.design, laser)));
    EXPECT_NE(result->predicted, predictedImpression(simulateCut(burn, doc.design, {})));
}

TEST(CutSimulation, MovesFarOffTheFaceCutNothingAndAbsurdDepthsAreRefused)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10"));
    const QString e12 = QStringLiteral("1000000000000");
    const QStringList far = {"G00 X" + e12 + " Y-" + e12, QStringLiteral("G01 Z-0.5 F300"),
                             "G01 X-" + e12 + " Y-" + e12, "G01 X-" + e12 + " Y" + e12 + " Z-0.2",
                             QStringLiteral("G00 Z1.0 F1000")};
    const CutSimulation sim = simulateCut(far, doc.design, {});
    int cut = 0;
    for (int j = 0; j < sim.face.rows(); ++j)
        for (int i = 0; i < sim.face.cols(); ++i)
            cut += sim.face.cut(i, j);
    EXPECT_EQ(cut, 0);
    EXPECT_THROW(simulateCut({QStringLiteral("G00 X0 Y0"), QStringLiteral("G01 Z-500 F300")}, doc.design, {}), HankoError);
    EXPECT_THROW(simulateCut({QStringLiteral("G01 Xnan Y0 Z-1")}, doc.design, {}), HankoError);
}

TEST(CutSimulation, OnATiltedFaceOnlyTheFollowedProgramCutsItsDepthEverywhere)
{
    SealDocument doc;
    const DesignImage read = readDesignImage(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"));
    ASSERT_EQ(read.status, DesignImage::Status::Read);
    ASSERT_TRUE(file_read(doc, read.image).has_value());
    NcSettings s;
    s.diameter = QStringLiteral("13.5");
    const QStringList program = buildNcProgram(doc.design, s);

    // 0.2 mm across 15 mm in X, 0.05 mm across it in Y, probed on a 3 × 3 grid.
    StockFace stock;
    const double bx = 0.2 / 15, by = 0.05 / 15;
    for (double v : {-4.5, 0.0, 4.5}) {
        stock.real.xs.push_back(v);
        stock.real.ys.push_back(v);
    }
    for (double y : stock.real.ys)
        for (double x : stock.real.xs)
            stock.real.heights.push_back(0.04 + bx * x + by * y);
    stock.real.measured = QDateTime::currentDateTimeUtc();

    const CutSimulation flat = simulateCut(program, doc.design, s);
    EXPECT_TRUE(flat.depths.empty()); // no face, no depth figures: today's report
    const CutSimulation plain = simulateCut(program, doc.design, s, &stock);
    stock.followed = &stock.real;
    const CutSimulation followed = simulateCut(followFaceMap(program, stock.real), doc.design, s, &stock);

    ASSERT_EQ(plain.depths.size(), 2u);
    ASSERT_EQ(followed.depths.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plain.depths[i].intendedMm, followed.depths[i].intendedMm);
        // The cuts span about 12 mm of the face: most of the tilt is in the depth.
        EXPECT_GT(plain.depths[i].spreadMm(), 0.13);
        EXPECT_LE(followed.depths[i].spreadMm(), 0.01);
        EXPECT_NEAR((followed.depths[i].lowestMm + followed.depths[i].highestMm) / 2, followed.depths[i].intendedMm, 0.005);
    }
    EXPECT_DOUBLE_EQ(plain.depths[0].intendedMm, 0.25);
    EXPECT_DOUBLE_EQ(plain.depths[1].intendedMm, 0.65);
    // Followed, the impression is the flat face's; not followed, it is not.
    EXPECT_NEAR(followed.report.agreement, flat.report.agreement, 0.002);
    EXPECT_LT(plain.report.agreement, flat.report.agreement - 0.002);
    EXPECT_EQ(depthLines(followed.depths).size(), 2);
    EXPECT_TRUE(depthLines(plain.depths).back().startsWith(QStringLiteral("深さ 0.650 mm: 実際 0.")));
}

TEST(CutSimulation, TheBitChangeMarkPutsTheContourCutterInTheSpindle)
{
    SealDocument doc;
    ASSERT_TRUE(file_read(doc, readDesignImage(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png")).image).has_value());
    NcSettings s;
    s.diameter = QStringLiteral("13.5");
    NcSettings wide = s;
    wide.contourTool = CuttingTool{CutterKind::VBit, 90, 0.1};
    const CutSimulation one = simulateCut(buildNcProgram(doc.design, s), doc.design, s);
    const CutSimulation two = simulateCut(buildNcProgram(doc.design, wide), doc.design, s);
    // The 90° contour cutter grooves the letters' edges wider than the 30° one the settings name.
    EXPECT_GT(two.report.overCutMm2, one.report.overCutMm2 + 1);
    EXPECT_EQ(two.report.leftStandingMm2, one.report.leftStandingMm2);
}
