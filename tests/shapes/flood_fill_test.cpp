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
    std::vector<int> comp(static_cast<size_t>(w) * h, -1);
    int next = 0;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) {
            if (doc.BmpAry1.at(sx, sy) != 0 || comp[sy * w + sx] >= 0)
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
                    if (doc.BmpAry1.at(n[0], n[1]) != 0 || comp[n[1] * w + n[0]] >= 0)
                        continue;
                    comp[n[1] * w + n[0]] = next;
                    q.push({n[0], n[1]});
                }
            }
            ++next;
        }
    return comp;
}

// Marks dataAry from BmpAry1 (ink = wall), labels, and checks the labels
// against the reference partition: same regions, walls kept, labels from 3.
void expectSamePartition(SealDocument &doc)
{
    const int w = doc.bmp1.width(), h = doc.bmp1.height();
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            doc.dataAry.at(x, y) = doc.BmpAry1.at(x, y);
    MyFloodBase(doc, false);
    const auto comp = referenceComponents(doc, w, h);
    std::map<int, int> toLabel, toComp;
    int smallest = INT32_MAX;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int label = doc.dataAry.at(x, y);
            const int c = comp[y * w + x];
            if (c < 0) {
                ASSERT_EQ(label, 1) << "wall changed at " << x << "," << y;
                continue;
            }
            ASSERT_GE(label, 3) << x << "," << y;
            smallest = std::min(smallest, label);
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
                doc.BmpAry1.at(x, y) = wall(rng);
        SCOPED_TRACE(density);
        expectSamePartition(doc);
    }
    // A comb whose teeth join only at the bottom, and its mirror image.
    for (bool flipped : {false, true}) {
        fx::blank(doc, side);
        for (int x = 1; x < side; x += 2)
            for (int y = 0; y < side - 1; ++y)
                doc.BmpAry1.at(flipped ? side - 1 - x : x, flipped ? side - 1 - y : y) = 1;
        SCOPED_TRACE(flipped);
        expectSamePartition(doc);
    }
    // A serpentine maze: one long region folding back on itself.
    fx::blank(doc, side);
    for (int y = 1; y < side; y += 2)
        for (int x = 0; x < side; ++x)
            doc.BmpAry1.at(x, y) = (y / 2) % 2 ? x != 0 : x != side - 1;
    expectSamePartition(doc);
}

TEST(FloodBase, LabelsStartAtThreeWhetherOrNotTheCornerIsAWall)
{
    SealDocument doc;
    for (uint8_t corner : {0, 1}) {
        fx::blank(doc, 10);
        doc.BmpAry1.at(0, 0) = corner;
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
    MyFloodFill(doc, 7, 7, false);
    EXPECT_EQ(fx::count(doc.BmpAry1, 20, 20), 25);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    // Outside: everything but the ring's hole.
    fx::blank(doc, 20);
    fx::draw(doc, 5, 5, ring);
    MyFloodFill(doc, 0, 19, false);
    EXPECT_EQ(fx::count(doc.BmpAry1, 20, 20), 400 - 9);
    EXPECT_EQ(doc.BmpAry1.at(7, 7), 0);
    EXPECT_EQ(doc.BmpAry1.at(19, 0), 1);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill, CornerTouchingSquaresAreTwoRegions)
{
    SealDocument doc;
    fx::blank(doc, 12);
    fx::ink(doc, 2, 2, 4, 4);
    fx::ink(doc, 5, 5, 7, 7);
    MyFloodFill(doc, 3, 3, false); // erases the first square only
    EXPECT_EQ(fx::count(doc.BmpAry1, 12, 12), 9);
    EXPECT_EQ(doc.BmpAry1.at(5, 5), 1);

    fx::blank(doc, 12);
    fx::ink(doc, 2, 2, 4, 4);
    fx::ink(doc, 5, 5, 7, 7);
    MyFloodsentaku(doc, 6, 6, false);
    EXPECT_EQ(fx::dump(doc.BmpAry3, 0, 0, 12, 12), fx::dump(doc.BmpAry4, 0, 0, 12, 12));
    EXPECT_EQ(fx::count(doc.BmpAry3, 12, 12), 9);
    EXPECT_EQ(doc.BmpAry3.at(5, 5), 1);
    EXPECT_EQ(doc.BmpAry3.at(4, 4), 0);
    EXPECT_EQ(doc.BmpAry1.at(4, 4), 1);
    EXPECT_EQ(doc.BmpAry1.at(5, 5), 0);
}

TEST(FloodFill, UShapeJoinedAtTheBottomIsOneRegion)
{
    SealDocument doc;
    fx::blank(doc, 12);
    fx::draw(doc, 2, 2, {"#...#", "#...#", "#...#", "#####"});
    MyFloodFill(doc, 6, 2, false); // the right arm's top
    EXPECT_EQ(fx::count(doc.BmpAry1, 12, 12), 0);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill, RepaintKeepsFrameAndOutsideTints)
{
    SealDocument doc;
    fx::blank(doc, 10);
    doc.BmpAryWaku.at(3, 3) = 1;
    doc.BmpAryInzai.at(4, 4) = 0;
    doc.BmpAryInzai.at(3, 3) = 0; // frame wins over outside
    doc.renderDesign();
    MyFloodFill(doc, 0, 0, false);
    EXPECT_EQ(rowOf(doc.bmp1, 3)[3], 0xFFFFFF00u);
    EXPECT_EQ(rowOf(doc.bmp1, 4)[4], 0xFF00FFFFu);
    EXPECT_EQ(rowOf(doc.bmp1, 5)[5], 0xFF00FF00u);
    MyFloodFill(doc, 0, 0, false); // and back
    EXPECT_EQ(rowOf(doc.bmp1, 3)[3], 0xFFFF0000u);
    EXPECT_EQ(rowOf(doc.bmp1, 4)[4], 0xFF0000FFu);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
}

TEST(FloodFill2, MarksTheOutsideOfAnOutline)
{
    SealDocument doc;
    fx::blank(doc, 12);
    // No outline: the whole bitmap is outside.
    MyFloodFill2(doc, 0, 0, true);
    EXPECT_EQ(fx::count(doc.BmpAry3, 12, 12), 144);
    // A closed outline: outline and inside 0, outside 1.
    doc.BmpAry3.fill(0);
    for (int i = 3; i <= 8; ++i)
        doc.BmpAry3.at(i, 3) = doc.BmpAry3.at(i, 8) = doc.BmpAry3.at(3, i) = doc.BmpAry3.at(8, i) = 1;
    MyFloodFill2(doc, 0, 0, true);
    EXPECT_EQ(fx::count(doc.BmpAry3, 12, 12), 144 - 36);
    EXPECT_EQ(doc.BmpAry3.at(3, 3), 0);
    EXPECT_EQ(doc.BmpAry3.at(5, 5), 0);
    EXPECT_EQ(doc.BmpAry3.at(9, 9), 1);
    // An outline through the corner cell itself leaves everything 0.
    doc.BmpAry3.fill(0);
    for (int i = 0; i <= 5; ++i)
        doc.BmpAry3.at(i, 0) = doc.BmpAry3.at(0, i) = 1;
    MyFloodFill2(doc, 0, 0, true);
    EXPECT_EQ(fx::count(doc.BmpAry3, 12, 12), 0);
}

TEST(PointSelection, LiftsTheStrokeAndTreatsFloatingCellsAsWalls)
{
    SealDocument doc;
    fx::blank(doc, 16);
    doc.BmpAryWaku.at(2, 5) = 1;
    fx::ink(doc, 2, 5, 12, 5); // a horizontal stroke over a frame cell
    fx::ink(doc, 2, 9, 12, 9);
    doc.BmpAry3.at(7, 5) = 1; // already floating: cuts the stroke in two
    doc.offx = 4;
    doc.futoY = 2;
    MyFloodsentaku(doc, 3, 5, false);
    EXPECT_EQ(fx::dump(doc.BmpAry3, 0, 5, 16, 1), "..#####.........\n");
    EXPECT_EQ(fx::dump(doc.BmpAry1, 0, 5, 16, 1), ".......######...\n");
    EXPECT_EQ(fx::count(doc.BmpAry1, 16, 16), 6 + 11);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    // Lifted cells show black plus their tint.
    EXPECT_EQ(rowOf(doc.bmp1, 5)[2], 0xFFFF0000u);
    EXPECT_EQ(rowOf(doc.bmp1, 5)[3], 0xFF000000u);
    EXPECT_EQ(fx::ruleMismatches(doc), 0);
    // Entering transform mode resets the parameters.
    EXPECT_EQ(doc.offx, 0);
    EXPECT_EQ(doc.futoY, 0);
}
