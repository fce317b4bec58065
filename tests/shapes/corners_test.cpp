#include <gtest/gtest.h>

#include "fixtures.h"
#include "shapes/corners.h"

using namespace hanko;

namespace {

// Runs the operation and then design reading, as the corner tools do.
void shape(SealDocument &doc, bool round, int x1, int y1, int x2, int y2)
{
    if (round)
        kadomaru(doc.design, x1, y1, x2, y2);
    else
        tyokkaku(doc.design, x1, y1, x2, y2);
    doc.design.readBitmap();
}

} // namespace

TEST(Kadomaru, OuterCornerBecomesAQuarterEllipse)
{
    SealDocument doc;
    fx::blank(doc, 40);
    fx::ink(doc, 20, 22, 36, 36); // block crossing the bottom side at column 20, the right side at row 22
    shape(doc, true, 30, 30, 10, 10); // corners in either order
    const auto &p = doc.design.strokes;
    // Semi-axes 10 and 8 about (30, 30).
    EXPECT_EQ(p.at(20, 30), 1);
    EXPECT_EQ(p.at(19, 30), 0);
    EXPECT_EQ(p.at(30, 22), 1);
    EXPECT_EQ(p.at(30, 21), 0);
    EXPECT_EQ(p.at(24, 25), 1);
    EXPECT_EQ(p.at(20, 22), 0); // the block's own corner is rounded away
    EXPECT_EQ(p.at(21, 23), 0);
    // Every row of the result is one run ending at the right side.
    for (int y = 22; y <= 30; ++y) {
        int x = 10;
        while (x <= 30 && !p.at(x, y))
            ++x;
        for (; x <= 30; ++x)
            EXPECT_EQ(p.at(x, y), 1) << x << "," << y;
    }
    // Outside the rectangle nothing changed.
    EXPECT_EQ(p.at(31, 22), 1);
    EXPECT_EQ(p.at(20, 31), 1);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(Kadomaru, BendCrossingTopAndLeftBecomesAQuarterRing)
{
    SealDocument doc;
    fx::blank(doc, 40);
    fx::ink(doc, 18, 0, 21, 21); // down from the top
    fx::ink(doc, 0, 18, 21, 21); // out to the left
    shape(doc, true, 10, 10, 30, 30);
    const auto &p = doc.design.strokes;
    // Inner radius 8 (the stroke's inner edge), outer 12 (first background after it).
    EXPECT_EQ(p.at(17, 10), 0);
    EXPECT_EQ(p.at(18, 10), 1);
    EXPECT_EQ(p.at(21, 10), 1);
    EXPECT_EQ(p.at(22, 10), 0);
    EXPECT_EQ(p.at(10, 17), 0);
    EXPECT_EQ(p.at(10, 18), 1);
    EXPECT_EQ(p.at(10, 21), 1);
    EXPECT_EQ(p.at(10, 22), 0);
    EXPECT_EQ(p.at(21, 21), 0); // the sharp outer corner is gone
    EXPECT_EQ(p.at(16, 16), 1); // the ring runs across the inner corner
    EXPECT_EQ(p.at(12, 12), 0);
    for (int x = 10; x <= 30; ++x)
        for (int y = 10; y <= 30; ++y) {
            const double dx = x - 10 + 0.5, dy = y - 10 + 0.5, d2 = dx * dx + dy * dy;
            EXPECT_EQ(p.at(x, y), d2 > 64 && d2 <= 144 ? 1 : 0) << x << "," << y;
        }
}

TEST(Kadomaru, StrokeEndBecomesAHalfEllipseToTheFarSide)
{
    SealDocument doc;
    fx::blank(doc, 40);
    fx::ink(doc, 18, 0, 21, 20); // ends at row 20, above the rectangle's bottom
    shape(doc, true, 10, 10, 30, 30);
    const auto &p = doc.design.strokes;
    EXPECT_EQ(fx::dump(p, 16, 10, 8, 1), "..####..\n");
    EXPECT_EQ(p.at(19, 28), 1); // reaches below where the stroke ended
    EXPECT_EQ(p.at(20, 28), 1);
    EXPECT_EQ(p.at(19, 29), 0);
    EXPECT_EQ(p.at(18, 20), 1);
    EXPECT_EQ(p.at(21, 20), 1);
    EXPECT_EQ(p.at(21, 25), 0); // narrower towards the end
    EXPECT_EQ(p.at(20, 25), 1);
}

TEST(Corners, InkCrossingNoSideIsErased)
{
    SealDocument doc;
    for (bool round : {true, false}) {
        fx::blank(doc, 40);
        fx::ink(doc, 15, 15, 20, 20);
        fx::ink(doc, 5, 5, 6, 6);
        shape(doc, round, 10, 10, 30, 30);
        EXPECT_EQ(fx::count(doc.design.strokes, 40, 40), 4) << round;
    }
}

TEST(Corners, LeaveTheDesignPlaneToDesignReadingAndKeepTints)
{
    SealDocument doc;
    for (bool round : {true, false}) {
        fx::blank(doc, 40);
        doc.design.frame.at(12, 12) = 1;
        doc.design.material.at(13, 13) = 0;
        fx::ink(doc, 15, 15, 20, 20);
        const BytePlane before = doc.design.strokes;
        if (round)
            kadomaru(doc.design, 10, 10, 30, 30);
        else
            tyokkaku(doc.design, 10, 10, 30, 30);
        EXPECT_EQ(doc.design.strokes, before);
        EXPECT_EQ(rowOf(doc.design.bitmap, 15)[15], 0xFF000000u);
        EXPECT_EQ(rowOf(doc.design.bitmap, 12)[12], 0xFFFF0000u);
        EXPECT_EQ(rowOf(doc.design.bitmap, 13)[13], 0xFF0000FFu);
    }
}

TEST(Corners, CornersBeyondTheDesignAreClamped)
{
    SealDocument doc, clamped;
    for (bool round : {true, false}) {
        fx::blank(doc, 40);
        fx::ink(doc, 20, 22, 39, 39);
        fx::blank(clamped, 40);
        fx::ink(clamped, 20, 22, 39, 39);
        shape(doc, round, 10, 10, 500, -7);
        shape(clamped, round, 10, 10, 39, 0);
        EXPECT_EQ(doc.design.strokes, clamped.design.strokes) << round;
        EXPECT_EQ(doc.design.bitmap, clamped.design.bitmap) << round;
    }
}

TEST(Tyokkaku, SharpensAnOuterCornerInEachPosition)
{
    // A block with a rounded corner at each corner of the rectangle (10..20).
    struct Case {
        const char *where;
        int bx0, by0, bx1, by1; // the block, reaching beyond the rectangle
        int cx, cy, sx, sy;     // its rounded corner cell and the diagonal direction inwards
    };
    const Case cases[] = {
        {"bottom right", 15, 16, 30, 30, 15, 16, 1, 1},
        {"bottom left", 0, 16, 14, 30, 14, 16, -1, 1},
        {"top right", 15, 0, 30, 13, 15, 13, 1, -1},
        {"top left", 0, 0, 14, 13, 14, 13, -1, -1},
    };
    SealDocument doc;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        fx::blank(doc, 32);
        fx::ink(doc, c.bx0, c.by0, c.bx1, c.by1);
        // Round the corner off: three cells of a small arc.
        doc.design.strokes.at(c.cx, c.cy) = 0;
        doc.design.strokes.at(c.cx + c.sx, c.cy) = 0;
        doc.design.strokes.at(c.cx, c.cy + c.sy) = 0;
        doc.design.render();
        shape(doc, false, 10, 10, 20, 20);
        for (int x = 10; x <= 20; ++x)
            for (int y = 10; y <= 20; ++y) {
                const bool inBlock = x >= c.bx0 && x <= c.bx1 && y >= c.by0 && y <= c.by1;
                EXPECT_EQ(doc.design.strokes.at(x, y), inBlock ? 1 : 0) << x << "," << y;
            }
    }
}

TEST(Tyokkaku, SquaresRoundedStrokeEndsAtTheFarthestInk)
{
    SealDocument doc;
    // A vertical stroke entering through the bottom, its upper end rounded.
    fx::blank(doc, 40);
    fx::ink(doc, 16, 16, 21, 39);
    fx::draw(doc, 16, 14, {".####.", "######"}); // rows 14 and 15: the rounded cap
    shape(doc, false, 10, 10, 30, 30);
    for (int y = 10; y <= 30; ++y)
        EXPECT_EQ(fx::dump(doc.design.strokes, 10, y, 21, 1),
                  y < 14 ? ".....................\n" : "......######.........\n")
            << y;
    // A horizontal stroke entering through the right, its left end rounded.
    fx::blank(doc, 40);
    fx::ink(doc, 16, 16, 39, 21);
    fx::draw(doc, 14, 16, {".#", "##", "##", "##", "##", ".#"});
    shape(doc, false, 10, 10, 30, 30);
    for (int y = 10; y <= 30; ++y) {
        const bool band = y >= 16 && y <= 21;
        EXPECT_EQ(fx::dump(doc.design.strokes, 10, y, 21, 1),
                  band ? "....#################\n" : ".....................\n")
            << y;
    }
}
