#include <gtest/gtest.h>

#include "document/seal_document.h"

using namespace hanko;

namespace {
struct RuleCase {
    uint8_t stroke, waku, inzai;
    uint32_t colour;
};
} // namespace

TEST(ColourRule, EveryPlaneCombination)
{
    const RuleCase cases[] = {
        {1, 0, 1, 0xFF00FF00u}, {0, 0, 1, 0xFF000000u}, {1, 0, 0, 0xFF00FFFFu}, {0, 0, 0, 0xFF0000FFu},
        {0, 1, 1, 0xFFFF0000u}, {1, 1, 1, 0xFFFFFF00u},
        // A frame cell outside the material shows red only, never red plus blue.
        {0, 1, 0, 0xFFFF0000u}, {1, 1, 0, 0xFFFFFF00u},
    };
    SealDocument doc;
    for (const auto &c : cases) {
        doc.design.strokes.at(3, 4) = c.stroke;
        doc.design.frame.at(3, 4) = c.waku;
        doc.design.material.at(3, 4) = c.inzai;
        EXPECT_EQ(doc.design.ruleColour(3, 4), c.colour) << int(c.stroke) << int(c.waku) << int(c.inzai);
    }
}

TEST(ColourRule, DesignReadingThresholdsOnGreenOnly)
{
    SealDocument doc;
    doc.design.material.fill(1);
    doc.design.frame.at(2, 0) = 1;
    uint32_t *row = rowOf(doc.design.bitmap, 0);
    row[0] = 0x00FF80FFu; // green 128, other channels full: empty
    row[1] = 0x00008100u; // green 129, alpha 0: stroke
    row[2] = 0xFF000000u; // frame cell: red comes from the plane, not the pixel
    row[3] = 0xFFFF00FFu; // red and blue in the pixel are ignored
    doc.design.readBitmap();
    EXPECT_EQ(doc.design.strokes.at(0, 0), 0);
    EXPECT_EQ(doc.design.strokes.at(1, 0), 1);
    EXPECT_EQ(row[0], 0xFF000000u);
    EXPECT_EQ(row[1], 0xFF00FF00u);
    EXPECT_EQ(row[2], 0xFFFF0000u);
    EXPECT_EQ(row[3], 0xFF000000u);
    // Reading never changes the material and frame planes.
    EXPECT_EQ(doc.design.frame.at(2, 0), 1);
    EXPECT_EQ(doc.design.material.at(3, 0), 1);
}

TEST(ColourRule, OverlayReadingThresholdsOnAlpha)
{
    SealDocument doc;
    uint32_t *row = rowOf(doc.selection.overlay, 0);
    row[0] = 0x78FFFFFFu; // alpha 120
    row[1] = 0x79000000u; // alpha 121
    doc.selection.readOverlay();
    EXPECT_EQ(doc.selection.lifted.at(0, 0), 0);
    EXPECT_EQ(doc.selection.moved.at(0, 0), 0);
    EXPECT_EQ(row[0], 0u);
    EXPECT_EQ(doc.selection.lifted.at(1, 0), 1);
    EXPECT_EQ(doc.selection.moved.at(1, 0), 1);
    EXPECT_EQ(row[1], 0xFF888888u);
}

TEST(ColourRule, ReadingStaysInsideTheSide)
{
    SealDocument doc;
    doc.design.strokes.at(250, 3) = 1;
    doc.selection.lifted.at(3, 250) = 1;
    doc.design.bitmap.fill(0xFF00FF00u);
    doc.design.readBitmap();
    doc.selection.readOverlay();
    EXPECT_EQ(doc.design.strokes.at(249, 3), 1);
    EXPECT_EQ(doc.design.strokes.at(250, 3), 1);
    EXPECT_EQ(doc.selection.lifted.at(3, 250), 1);
}
