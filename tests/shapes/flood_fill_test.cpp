/*
 * Tests labelling, filling, outside marking and stroke lifting on small designs drawn in code.
 * Labels are compared with a breadth-first search, which numbers regions its own way, so the
 * grouping of cells is compared and not the numbers. The other tests draw ink, act on one cell and
 * count what is left, and some also compare the bitmap with the colour rule. One SealDocument may
 * serve several cases, so each case blanks the planes it needs first.
 */
#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <random>
#include <vector>

#include "fixtures.h"
#include "shapes/flood_fill.h"

using namespace hanko;

namespace {

// Reference 4-connected components of the open cells (breadth first).
std::vector<int> referenceComponents(const SealDocument &doc, int w, int h)
{
    // -1 marks a cell not yet reached. At the end only ink still has it, because each open cell
    // starts or joins a region.
    std::vector<int> comp(static_cast<size_t>(w) * h, -1);
    int next = 0;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            if (doc.design.strokes.at(sx, sy) != 0 || comp[sy * w + sx] >= 0)
                continue;
            std::queue<std::pair<int, int>> q;
            q.push({sx, sy});
            comp[sy * w + sx] = next;
            while (!q.empty()) {
                auto [x, y] = q.front();
                q.pop();
                const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
                for (auto &n : nb) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                        continue;
                    if (doc.design.strokes.at(n[0], n[1]) != 0 || comp[n[1] * w + n[0]] >= 0)
                        continue;
                    // Numbered when queued, not when taken out, so a cell with two numbered
                    // neighbours enters the queue once.
                    comp[n[1] * w + n[0]] = next;
                    q.push({n[0], n[1]});
                }
            }
            ++next;
        }
    return comp;
}

// Marks labels from the strokes (ink = wall), labels them, and checks the labels
// against the reference partition: same regions, walls kept, labels from 3.
void expectSamePartition(SealDocument &doc)
{
    const int w = doc.design.bitmap.width(), h = doc.design.bitmap.height();
    IntPlane labels;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            labels.at(x, y) = doc.design.strokes.at(x, y);
    labelRegions(labels, w, h);
    const auto comp = referenceComponents(doc, w, h);
    std::map<int, int> toLabel, toComp;
    int smallest = INT32_MAX;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int label = labels.at(x, y);
            const int c = comp[y * w + x];
            if (c < 0) {
                ASSERT_EQ(label, 1) << "wall changed at " << x << "," << y;
                continue;
            }
            ASSERT_GE(label, 3) << x << "," << y;
            smallest = std::min(smallest, label);
            // emplace keeps an existing entry, so the first cell of a region fixes the pairing and
            // later cells are compared with it. Both directions are needed: toLabel alone would
            // miss two regions sharing label 3, toComp alone would miss one region split into 3
            // and 4.
            auto [a, newA] = toLabel.emplace(c, label);
            auto [b, newB] = toComp.emplace(label, c);
            ASSERT_EQ(a->second, label) << "one region, two labels at " << x << "," << y;
            ASSERT_EQ(b->second, c) << "two regions, one label at " << x << "," << y;
        }
    if (!toLabel.empty()) {
        EXPECT_EQ(smallest, 3);
    }
}

} // namespace

TEST(FloodBase, PartitionMatchesReferenceOnHardPatterns)
{
    SealDocument doc;
    const int side = 64;
    // Random fields of several densities.
    std::mt19937 rng(7);
    for (double density : {0.3, 0.45, 0.55, 0.7}) {
        fx::blank(doc, side);
        std::bernoulli_distribution wall(density);
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                doc.design.strokes.at(x, y) = wall(rng);
        SCOPED_TRACE(density);
        expectSamePartition(doc);
    }
    // A comb whose teeth join only at the bottom, and its mirror image.
    for (bool flipped : {false, true}) {
        fx::blank(doc, side);
        // Walls stand in the odd columns down to row 62, so the 32 open columns look separate
        // until row 63 joins them. Flipped, the walls stand in the even columns and row 0 is the
        // joint.
        for (int x = 1; x < side; x += 2)
            for (int y = 0; y < side - 1; ++y)
                doc.design.strokes.at(flipped ? side - 1 - x : x, flipped ? side - 1 - y : y) = 1;
        SCOPED_TRACE(flipped);
        expectSamePartition(doc);
    }
    // A serpentine maze: one long region folding back on itself.
    fx::blank(doc, side);
    // Odd rows are walls with one gap that changes sides: y = 1 opens x = 63, y = 3 opens x = 0,
    // and so on down.
    for (int y = 1; y < side; y += 2)
        for (int x = 0; x < side; ++x)
            doc.design.strokes.at(x, y) = (y / 2) % 2 ? x != 0 : x != side - 1;
    expectSamePartition(doc);
}

TEST(FloodBase, LabelsStartAtThreeWhetherOrNotTheCornerIsAWall)
{
    SealDocument doc;
    // With the corner inked, a scan from the origin meets a wall before the first open cell, yet
    // the single region must still be numbered 3.
    for (uint8_t corner : {0, 1}) {
        fx::blank(doc, 10);
        doc.design.strokes.at(0, 0) = corner;
        expectSamePartition(doc);
    }
}

TEST(FloodFill, RingFillsInsideOrOutsideOnly)
{
    SealDocument doc;
    fx::blank(doc, 20);
    const auto ring = {"#####", "#...#", "#...#", "#...#", "#####"};
    // Inside: only the hole is painted.
    fx::draw(doc, 5, 5, ring);
    // The 16 ring cells stay and the 3 x 3 hole adds 9, giving 25.
    fillRegion(doc.design, 7, 7);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 25);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    // Outside: everything but the ring's hole.
    fx::blank(doc, 20);
    fx::draw(doc, 5, 5, ring);
    // Starts in the bottom left corner, so reaching (19, 0) shows that the fill went round the
    // ring. 375 outside cells and 16 ring cells make 391.
    fillRegion(doc.design, 0, 19);
    EXPECT_EQ(fx::count(doc.design.strokes, 20, 20), 400 - 9);
    EXPECT_EQ(doc.design.strokes.at(7, 7), 0);
    EXPECT_EQ(doc.design.strokes.at(19, 0), 1);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill, CornerTouchingSquaresAreTwoRegions)
{
    SealDocument doc;
    fx::blank(doc, 12);
    // The 3 x 3 squares meet only diagonally, at (4, 4) and (5, 5). That does not connect them, so
    // each action must take 9 cells and leave the other 9.
    fx::ink(doc, 2, 2, 4, 4);
    fx::ink(doc, 5, 5, 7, 7);
    fillRegion(doc.design, 3, 3); // erases the first square only
    EXPECT_EQ(fx::count(doc.design.strokes, 12, 12), 9);
    EXPECT_EQ(doc.design.strokes.at(5, 5), 1);

    fx::blank(doc, 12);
    fx::ink(doc, 2, 2, 4, 4);
    fx::ink(doc, 5, 5, 7, 7);
    liftStroke(doc, 6, 6);
    EXPECT_EQ(fx::dump(doc.selection.lifted, 0, 0, 12, 12), fx::dump(doc.selection.moved, 0, 0, 12, 12));
    EXPECT_EQ(fx::count(doc.selection.lifted, 12, 12), 9);
    EXPECT_EQ(doc.selection.lifted.at(5, 5), 1);
    EXPECT_EQ(doc.selection.lifted.at(4, 4), 0);
    EXPECT_EQ(doc.design.strokes.at(4, 4), 1);
    EXPECT_EQ(doc.design.strokes.at(5, 5), 0);
}

TEST(FloodFill, UShapeJoinedAtTheBottomIsOneRegion)
{
    SealDocument doc;
    fx::blank(doc, 12);
    fx::draw(doc, 2, 2, {"#...#", "#...#", "#...#", "#####"});
    // The arms at x = 2 and x = 6 join only in row 5, so the fill must go down one and up the
    // other to clear all 11 cells.
    fillRegion(doc.design, 6, 2); // the right arm's top
    EXPECT_EQ(fx::count(doc.design.strokes, 12, 12), 0);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill, RepaintKeepsFrameAndOutsideTints)
{
    SealDocument doc;
    fx::blank(doc, 10);
    doc.design.frame.at(3, 3) = 1;
    doc.design.material.at(4, 4) = 0;
    doc.design.material.at(3, 3) = 0; // frame wins over outside
    doc.design.render();
    // Frame and outside cells do not stop a fill, so all 100 cells become ink. Ink adds green to
    // the tint: red turns yellow at (3, 3), blue turns cyan at (4, 4).
    fillRegion(doc.design, 0, 0);
    EXPECT_EQ(rowOf(doc.design.bitmap, 3)[3], 0xFFFFFF00u);
    EXPECT_EQ(rowOf(doc.design.bitmap, 4)[4], 0xFF00FFFFu);
    EXPECT_EQ(rowOf(doc.design.bitmap, 5)[5], 0xFF00FF00u);
    fillRegion(doc.design, 0, 0); // and back
    EXPECT_EQ(rowOf(doc.design.bitmap, 3)[3], 0xFFFF0000u);
    EXPECT_EQ(rowOf(doc.design.bitmap, 4)[4], 0xFF0000FFu);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill2, MarksTheOutsideOfAnOutline)
{
    SealDocument doc;
    fx::blank(doc, 12);
    // No outline: the whole bitmap is outside.
    markRegion(doc.selection.lifted, doc.side(), doc.side(), 0, 0);
    EXPECT_EQ(fx::count(doc.selection.lifted, 12, 12), 144);
    // A closed outline: outline and inside 0, outside 1.
    doc.selection.lifted.fill(0);
    // A 6 x 6 outline; with its inside it covers the 36 cells that must end as 0, leaving 108
    // marked.
    for (int i = 3; i <= 8; ++i)
        doc.selection.lifted.at(i, 3) = doc.selection.lifted.at(i, 8) = doc.selection.lifted.at(3, i) = doc.selection.lifted.at(8, i) = 1;
    markRegion(doc.selection.lifted, doc.side(), doc.side(), 0, 0);
    EXPECT_EQ(fx::count(doc.selection.lifted, 12, 12), 144 - 36);
    EXPECT_EQ(doc.selection.lifted.at(3, 3), 0);
    EXPECT_EQ(doc.selection.lifted.at(5, 5), 0);
    EXPECT_EQ(doc.selection.lifted.at(9, 9), 1);
    // An outline through the corner cell itself leaves everything 0.
    doc.selection.lifted.fill(0);
    for (int i = 0; i <= 5; ++i)
        doc.selection.lifted.at(i, 0) = doc.selection.lifted.at(0, i) = 1;
    markRegion(doc.selection.lifted, doc.side(), doc.side(), 0, 0);
    EXPECT_EQ(fx::count(doc.selection.lifted, 12, 12), 0);
}

TEST(PointSelection, LiftsTheStrokeAndTreatsFloatingCellsAsWalls)
{
    SealDocument doc;
    fx::blank(doc, 16);
    doc.design.frame.at(2, 5) = 1;
    fx::ink(doc, 2, 5, 12, 5); // a horizontal stroke over a frame cell
    fx::ink(doc, 2, 9, 12, 9);
    doc.selection.lifted.at(7, 5) = 1; // already floating: cuts the stroke in two
    // Nonzero, so that the last checks can tell a reset from an untouched transform.
    doc.transform.offsetX = 4;
    doc.transform.thickenY = 2;
    liftStroke(doc, 3, 5);
    // The stroke covers x = 2 to 12. Lifting from 3 stops at the floating cell 7 and takes 2 to 6.
    // The new selection replaces the old one, so 7 no longer floats, and its ink stays in the
    // design with 8 to 12.
    EXPECT_EQ(fx::dump(doc.selection.lifted, 0, 5, 16, 1), "..#####.........\n");
    EXPECT_EQ(fx::dump(doc.design.strokes, 0, 5, 16, 1), ".......######...\n");
    EXPECT_EQ(fx::count(doc.design.strokes, 16, 16), 6 + 11);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    // Lifted cells show black plus their tint.
    EXPECT_EQ(rowOf(doc.design.bitmap, 5)[2], 0xFFFF0000u);
    EXPECT_EQ(rowOf(doc.design.bitmap, 5)[3], 0xFF000000u);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    // Entering transform mode resets the parameters.
    EXPECT_EQ(doc.transform.offsetX, 0);
    EXPECT_EQ(doc.transform.thickenY, 0);
}
