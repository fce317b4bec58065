#include <gtest/gtest.h>

#include "qt_print.h"

#include <cmath>

#include "base/hanko_error.h"
#include "nc/carving_plane.h"
#include "nc/carving_walk.h"
#include "nc/nc_program.h"
#include "nc/preview.h"
#include "nc/tool_compensation.h"
#include "document/design_file.h"

using namespace hanko;

namespace {

SealDocument suzuki()
{
    SealDocument doc;
    const DesignImage read = readDesignImage(QStringLiteral(HANKO_TEST_DATA "/suzuki-13.5.png"));
    EXPECT_TRUE(file_read(doc, read.image));
    return doc;
}

// The rule written out cell by cell: a cell to cut goes when some printing cell's
// square lies closer than the tool's radius to its centre.
BytePlane takenByTheRule(const SealDesign &design, const NcSettings &s)
{
    const int W = design.bitmap.width(), H = design.bitmap.height();
    const BytePlane carving = carvingPlane(design);
    const double reach = s.tool.radiusAt(s.depthMain.toDouble()) / (parseDiameter(s.diameter) / (H - 2 * carving::kMargin));
    const int n = int(std::ceil(reach + 0.5));
    const bool framed = design.hasFrame();
    BytePlane out = carving;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) {
            if (!carving.at(x, y))
                continue;
            for (int qx = std::max(0, x - n); qx <= std::min(W - 1, x + n) && out.at(x, y); ++qx)
                for (int qy = std::max(0, y - n); qy <= std::min(H - 1, y + n); ++qy) {
                    const double gx = std::max(std::abs(qx - x) - 0.5, 0.0), gy = std::max(std::abs(qy - y) - 0.5, 0.0);
                    if (gx * gx + gy * gy < reach * reach && designPrints(design, framed, qx, qy)) {
                        out.at(x, y) = 0;
                        break;
                    }
                }
        }
    return out;
}

} // namespace

TEST(ToolCompensation, TakesExactlyTheCellsTheToolWouldReachIntoAPrintingCell)
{
    const SealDesign design = suzuki().design;
    struct Case {
        const char *name;
        CuttingTool tool;
        const char *diameter;
    };
    // Reaches from under a cell to a dozen cells, on a whole and a half cell's edge.
    const Case cases[] = {
        {"v-bit", {CutterKind::VBit, 30, 0.1}, "13.5"},
        {"fine flat", {CutterKind::Flat, 0, 0.03}, "13.5"},
        {"flat on a cell's edge", {CutterKind::Flat, 0, 0.15}, "13.5"},
        {"wide flat", {CutterKind::Flat, 0, 1.2}, "13.5"},
        {"wide v-bit on a small face", {CutterKind::VBit, 90, 0.2}, "6"},
    };
    for (const Case &c : cases) {
        NcSettings s;
        s.compensate = true;
        s.tool = c.tool;
        s.diameter = QString::fromLatin1(c.diameter);
        BytePlane carving = carvingPlane(design);
        compensateForTool(carving, design, s);
        const BytePlane expected = takenByTheRule(design, s);
        int differing = 0, kept = 0;
        for (int x = 0; x < design.bitmap.width(); ++x)
            for (int y = 0; y < design.bitmap.height(); ++y) {
                differing += carving.at(x, y) != expected.at(x, y);
                kept += expected.at(x, y);
            }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(kept, 0) << c.name; // something is left to cut: the case tests a boundary
    }
}

TEST(ToolCompensation, RefusesAToolWiderThanTheMaterialAndSaysWhy)
{
    SealDocument doc = suzuki();
    struct Case {
        const char *name;
        CuttingTool tool;
        const char *diameter;
    };
    // What the fuzzer found: a 10 mm end mill on a 0.3 mm and on a 0.01 mm face.
    const Case cases[] = {
        {"flat 10 on 0.3", {CutterKind::Flat, 0, 10}, "0.3"},
        {"flat 10 on 0.01", {CutterKind::Flat, 0, 10}, "0.01"},
        {"v-bit wider at the depth than the face", {CutterKind::VBit, 170, 0.1}, "13.5"},
    };
    for (const Case &c : cases) {
        NcSettings s;
        s.compensate = true;
        s.tool = c.tool;
        s.diameter = QString::fromLatin1(c.diameter);
        try {
            buildNcProgram(doc.design, s);
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const HankoError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("材料"))) << c.name << ": " << e.message().toStdString();
        }
    }
    // The same tools without compensation still make their program.
    NcSettings plain;
    plain.tool = {CutterKind::Flat, 0, 10};
    plain.diameter = QStringLiteral("0.3");
    EXPECT_FALSE(buildNcProgram(doc.design, plain).isEmpty());
}
