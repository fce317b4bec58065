#include <gtest/gtest.h>

#include "fixtures.h"
#include "shapes/decompose_duplicate.h"
#include "shapes/flood_fill.h"
#include "shapes/selection.h"
#include "shapes/tool_actions.h"

using namespace hanko;

namespace {

void lift(SealDocument &doc, std::initializer_list<std::array<int, 2>> cs)
{
    for (const auto &c : cs)
        doc.selection.lifted.at(c[0], c[1]) = doc.selection.moved.at(c[0], c[1]) = 1;
}

} // namespace

TEST(Duplicate, CopyShiftsTenOrUpToTheLastColumn)
{
    struct Case {
        int x0, x1; // selection columns
        int dx;
    };
    SealDocument doc;
    for (const Case c : {Case{5, 8, 10}, Case{30, 35, 4}, Case{36, 39, 0}}) {
        SCOPED_TRACE(c.x1);
        fx::blank(doc, 40);
        doc.design.frame.at(c.x0, 6) = 1;
        for (int x = c.x0; x <= c.x1; ++x)
            lift(doc, {{{x, 5}}, {{x, 6}}});
        doc.transform.offsetX = 3; // parameters are kept for the next arrow
        duplicateFloating(doc, false);
        for (int x = 0; x < 40; ++x)
            for (int y : {5, 6}) {
                const bool source = x >= c.x0 && x <= c.x1;
                const bool copy = x >= c.x0 + c.dx && x <= c.x1 + c.dx;
                EXPECT_EQ(doc.design.strokes.at(x, y), source ? 1 : 0) << x;
                EXPECT_EQ(doc.selection.lifted.at(x, y), copy ? 1 : 0) << x;
                EXPECT_EQ(doc.selection.moved.at(x, y), copy ? 1 : 0) << x;
                EXPECT_EQ(rowOf(doc.selection.overlay, y)[x], copy ? kStroke : 0u) << x;
            }
        EXPECT_EQ(fx::ruleMismatches(doc), 0); // the source is back, tint included
        EXPECT_EQ(doc.transform.offsetX, 3);
    }
}

TEST(Duplicate, MirrorFlipsInPlace)
{
    SealDocument doc;
    fx::blank(doc, 20);
    lift(doc, {{{4, 4}}, {{5, 4}}, {{6, 4}}, {{4, 5}}, {{4, 6}}}); // an L opening right
    duplicateFloating(doc, true);
    EXPECT_EQ(fx::dump(doc.selection.lifted, 3, 4, 5, 3), fx::picture({".###.", "...#.", "...#."}));
    EXPECT_EQ(fx::dump(doc.design.strokes, 3, 4, 5, 3), fx::picture({".###.", ".#...", ".#..."}));
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    // One column: the copy lies on its source.
    fx::blank(doc, 20);
    lift(doc, {{{9, 3}}, {{9, 4}}, {{9, 7}}});
    duplicateFloating(doc, true);
    EXPECT_EQ(fx::dump(doc.selection.lifted, 9, 0, 1, 10), fx::dump(doc.design.strokes, 9, 0, 1, 10));
    EXPECT_EQ(fx::count(doc.selection.lifted, 20, 20), 3);
}

TEST(Decompose, CutsTheInkInsideAnOutline)
{
    SealDocument doc;
    fx::blank(doc, 30);
    fx::ink(doc, 2, 10, 27, 12); // a stroke crossing the rectangle
    doc.design.material.at(12, 11) = 0;
    doc.design.render();
    rectangleSelection(doc, 8, 5, 16, 20);
    // Ink on and inside the outline floats; outside it stays.
    EXPECT_EQ(fx::dump(doc.selection.lifted, 0, 11, 30, 1), "........#########.............\n");
    EXPECT_EQ(fx::dump(doc.design.strokes, 0, 11, 30, 1), "..######.........###########..\n");
    EXPECT_EQ(doc.selection.lifted, doc.selection.moved);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    EXPECT_EQ(rowOf(doc.design.bitmap, 11)[12], 0xFF0000FFu);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(Decompose, RectangleAtTheCornerOrAcrossTheDesignCutsOnlyItsInside)
{
    // An outline through the corner cell, or one that splits the outside in
    // two, must not take the rest of the design with it.
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {0, 0, 10, 10},  // from the corner cell
        {10, 10, 0, 0},  // the same, drawn the other way
        {0, 4, 39, 10},  // the whole width: outside above and below
        {4, 0, 10, 39},  // the whole height: outside left and right
        {0, 3, 10, 12},  // against the left side only
    };
    SealDocument doc;
    for (const Case &c : cases) {
        fx::blank(doc, 40);
        fx::ink(doc, 5, 5, 8, 8);     // inside every rectangle
        fx::ink(doc, 25, 25, 30, 30); // outside every rectangle
        fx::ink(doc, 30, 0, 35, 2);   // outside, on the top edge
        rectangleSelection(doc, c.x1, c.y1, c.x2, c.y2);
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(fx::count(doc.selection.lifted, 40, 40), 16);
        EXPECT_EQ(fx::dump(doc.selection.lifted, 5, 5, 4, 4), fx::picture({"####", "####", "####", "####"}));
        EXPECT_EQ(fx::count(doc.design.strokes, 40, 40), 36 + 18);
        EXPECT_EQ(doc.selection.lifted, doc.selection.moved);
        EXPECT_EQ(fx::overlayMismatches(doc), 0);
        EXPECT_EQ(fx::ruleMismatches(doc), 0);
    }
}

TEST(Decompose, NothingInsideSelectsNothing)
{
    SealDocument doc;
    // The whole plane marked outside: no cell is cut, the design stays.
    fx::blank(doc, 20);
    fx::ink(doc, 3, 3, 8, 8);
    markRegion(doc.selection.lifted, doc.side(), doc.side(), 0, 0);
    liftInsideOutline(doc);
    EXPECT_EQ(fx::count(doc.selection.lifted, 20, 20), 0);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 36);
    // An outline across empty background: empty selection, inside repainted as background.
    fx::blank(doc, 20);
    rowOf(doc.design.bitmap, 12)[12] = 0xFF123456u; // a stale pixel inside
    rectangleSelection(doc, 10, 10, 15, 15);
    EXPECT_EQ(fx::count(doc.selection.lifted, 20, 20), 0);
    EXPECT_EQ(rowOf(doc.design.bitmap, 12)[12], 0xFF000000u);
}

TEST(Commit, MergesTheResultAndKeepsItForReselect)
{
    SealDocument doc;
    fx::blank(doc, 30);
    fx::ink(doc, 5, 5, 9, 5);
    fx::ink(doc, 20, 20, 22, 22);
    selectAll(doc);
    EXPECT_EQ(fx::count(doc.design.strokes, 30, 30), 0);
    EXPECT_EQ(fx::count(doc.selection.lifted, 30, 30), 14);
    doc.transform.offsetX = 4;
    renderSelection(doc, false);
    fx::ink(doc, 1, 1, 2, 2); // drawn meanwhile: stays
    fx::ink(doc, 26, 20, 26, 20); // under the moved selection: stays ink
    commitSelection(doc);
    EXPECT_EQ(fx::count(doc.design.strokes, 30, 30), 4 + 14);
    EXPECT_EQ(doc.design.strokes.at(9, 5), 1);
    EXPECT_EQ(doc.design.strokes.at(26, 22), 1);
    EXPECT_EQ(fx::count(doc.selection.lifted, 30, 30), 0);
    EXPECT_EQ(fx::count(doc.selection.moved, 30, 30), 14);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    EXPECT_EQ(doc.transform.offsetX, 0);
    EXPECT_EQ(fx::count(doc.selection.moved, 30, 30), 14);
    // Reselect takes the design ink under the last result only.
    reselect(doc);
    EXPECT_EQ(fx::count(doc.selection.lifted, 30, 30), 14);
    EXPECT_EQ(doc.selection.lifted.at(1, 1), 0);
    EXPECT_EQ(doc.design.strokes.at(1, 1), 1);
    EXPECT_EQ(fx::count(doc.design.strokes, 30, 30), 4);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    // An empty result commits nothing.
    doc.selection.moved.fill(0);
    commitSelection(doc);
    EXPECT_EQ(fx::count(doc.design.strokes, 30, 30), 4);
}

TEST(Invert, SwapsTheLiftedCellsAndTheDesign)
{
    SealDocument doc;
    fx::blank(doc, 20);
    fx::ink(doc, 2, 2, 4, 4);
    fx::ink(doc, 10, 10, 11, 11);
    doc.selection.readOverlay(); // empty overlay: no selection
    EXPECT_TRUE(pointSelection(doc, 3, 3));
    doc.transform.offsetX = 5;
    renderSelection(doc, false); // discarded by the inversion
    invertSelection(doc);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 9);
    EXPECT_EQ(doc.design.strokes.at(2, 2), 1);
    EXPECT_EQ(fx::count(doc.selection.lifted, 20, 20), 4);
    EXPECT_EQ(doc.selection.lifted.at(10, 10), 1);
    EXPECT_EQ(doc.selection.lifted, doc.selection.moved);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(Delete, DropsTheLiftedInk)
{
    SealDocument doc;
    fx::blank(doc, 20);
    fx::ink(doc, 2, 2, 4, 4);
    EXPECT_FALSE(pointSelection(doc, 8, 8)); // no stroke there
    ASSERT_TRUE(pointSelection(doc, 2, 2));
    doc.transform.zoomX = 2;
    deleteSelection(doc);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 0);
    EXPECT_EQ(fx::count(doc.selection.moved, 20, 20), 9);
    EXPECT_EQ(doc.transform.zoomX, 0);
    EXPECT_EQ(rowOf(doc.selection.overlay, 2)[2], 0u);
}

TEST(Tools, FillAndCornerReleasesEditTheDesign)
{
    SealDocument doc;
    fx::blank(doc, 20);
    fx::ink(doc, 5, 5, 9, 9);
    fillRelease(doc, 7, 7);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 0);
    fx::ink(doc, 5, 5, 19, 19);
    cornerRelease(doc, CornerShape::Square, 0, 0, 10, 10);
    EXPECT_EQ(fx::ruleMismatches(doc), 0); // design reading ran
}
