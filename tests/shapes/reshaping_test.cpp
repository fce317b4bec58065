#include <gtest/gtest.h>

#include "fixtures.h"
#include "shapes/reshaping.h"
#include "shapes/selection.h"

using namespace hanko;

namespace {

// A case table's bend side; "" for none.
BendSide side(const char *word)
{
    return *word ? parseBendSide(QString::fromLatin1(word)).value() : BendSide::None;
}

// Lifts an inclusive rectangle of cells into the selection planes.
void lift(SealDocument &doc, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            doc.selection.lifted.at(x, y) = doc.selection.moved.at(x, y) = 1;
}

// The selection as a set of rectangles, as text over the whole design.
std::string cells(const SealDocument &doc) { return fx::dump(doc.selection.moved, 0, 0, doc.side(), doc.side()); }

std::string rects(int side, std::initializer_list<std::array<int, 4>> rs)
{
    BytePlane p;
    for (const auto &r : rs)
        for (int x = r[0]; x <= r[2]; ++x)
            for (int y = r[1]; y <= r[3]; ++y)
                p.at(x, y) = 1;
    return fx::dump(p, 0, 0, side, side);
}

} // namespace

TEST(Reshaping, NoParametersShowsTheSelectionAsLifted)
{
    SealDocument doc;
    fx::blank(doc, 40);
    lift(doc, 0, 0, 3, 3); // even on the outermost cells
    lift(doc, 20, 10, 25, 12);
    doc.selection.moved.fill(0);
    renderSelection(doc, false);
    EXPECT_EQ(doc.selection.moved, doc.selection.lifted);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
}

TEST(Reshaping, PureMoveDropsCellsLeavingTheInnerArea)
{
    SealDocument doc;
    fx::blank(doc, 40);
    lift(doc, 30, 10, 36, 12);
    lift(doc, 0, 20, 2, 20); // column 0 is never read
    doc.transform.offsetX = 5;
    renderSelection(doc, false);
    EXPECT_EQ(cells(doc), rects(40, {{35, 10, 38, 12}, {6, 20, 7, 20}}));
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
    doc.transform.offsetX = 0;
    doc.transform.offsetY = -11; // up past row 1
    renderSelection(doc, false);
    EXPECT_EQ(cells(doc), rects(40, {{30, 1, 36, 1}, {1, 9, 2, 9}}));
}

TEST(Reshaping, EveryArrowRecomputesFromTheLiftedSelection)
{
    SealDocument doc, once;
    fx::blank(doc, 40);
    lift(doc, 10, 10, 14, 12);
    fx::blank(once, 40);
    lift(once, 10, 10, 14, 12);
    arrowPress(doc, TransformChoice::Move, Arrow::Right, 20, false);
    for (int i = 0; i < 19; ++i)
        arrowPress(doc, TransformChoice::Move, Arrow::Left, 1, false);
    once.transform.offsetX = 1;
    renderSelection(once, false);
    EXPECT_EQ(doc.transform.offsetX, 1);
    EXPECT_EQ(cells(doc), cells(once));
    EXPECT_EQ(doc.selection.lifted, once.selection.lifted);
}

TEST(Reshaping, StretchedMoveJoinsTheSelectionToTheStroke)
{
    SealDocument doc;
    for (bool stretching : {false, true}) {
        SCOPED_TRACE(stretching);
        // The right end of a horizontal stroke, moved right by 10.
        fx::blank(doc, 40);
        fx::ink(doc, 5, 10, 15, 12);
        lift(doc, 16, 10, 20, 12);
        doc.transform.offsetX = 10;
        renderSelection(doc, stretching);
        EXPECT_EQ(cells(doc), stretching ? rects(40, {{16, 10, 30, 12}}) : rects(40, {{26, 10, 30, 12}}));
        // The top end of a vertical stroke, moved up by 6.
        fx::blank(doc, 40);
        fx::ink(doc, 20, 20, 22, 35);
        lift(doc, 20, 15, 22, 19);
        doc.transform.offsetY = -6;
        renderSelection(doc, stretching);
        EXPECT_EQ(cells(doc), stretching ? rects(40, {{20, 9, 22, 19}}) : rects(40, {{20, 9, 22, 13}}));
    }
}

TEST(Reshaping, GrowScalesAboutTheCentre)
{
    SealDocument doc;
    struct Case {
        int zoomY;
        int top, bottom;
    };
    for (const Case c : {Case{2, 14, 25}, Case{-4, 16, 23}}) {
        fx::blank(doc, 40);
        lift(doc, 18, 15, 21, 24);
        doc.transform.zoomY = c.zoomY;
        renderSelection(doc, false);
        EXPECT_EQ(cells(doc), rects(40, {{18, c.top, 21, c.bottom}})) << c.zoomY;
    }
}

TEST(Reshaping, LineWidthStepsAddOrRemoveOneCell)
{
    struct Case {
        int thickenX, thickenY;
        std::initializer_list<std::array<int, 4>> expected;
    };
    const Case cases[] = {
        {1, 0, {{10, 10, 14, 13}}},                    // one cell on the right
        {-1, 0, {{10, 10, 12, 13}}},                   // rightmost cell removed
        {2, 0, {{9, 10, 14, 13}}},                     // one each side
        {0, 1, {{10, 9, 13, 13}}},                     // one cell above
        {0, -1, {{10, 11, 13, 13}}},                   // topmost cell removed
        {0, 2, {{10, 9, 13, 14}}},                     // one each side
        {1, 1, {{10, 10, 14, 13}, {10, 9, 13, 13}}},   // both directions, united
        {-4, 0, {}},                                   // thinner than the block
    };
    SealDocument doc;
    for (const Case &c : cases) {
        fx::blank(doc, 40);
        lift(doc, 10, 10, 13, 13);
        doc.transform.thickenX = c.thickenX;
        doc.transform.thickenY = c.thickenY;
        renderSelection(doc, false);
        EXPECT_EQ(cells(doc), rects(40, c.expected)) << c.thickenX << "," << c.thickenY;
        EXPECT_EQ(fx::overlayMismatches(doc), 0);
    }
}

TEST(Reshaping, LineWidthIsClippedToTheDesign)
{
    SealDocument doc;
    fx::blank(doc, 40);
    lift(doc, 36, 1, 38, 5);
    doc.selection.lifted.at(39, 0) = 1; // the corner cell itself
    doc.transform.thickenX = 9;
    doc.transform.thickenY = 9;
    renderSelection(doc, false);
    EXPECT_EQ(doc.selection.moved.at(39, 3), 1);
    EXPECT_EQ(doc.selection.moved.at(36, 0), 1);
    for (int y = 0; y < 45; ++y) // nothing beyond the design's last column
        EXPECT_EQ(doc.selection.moved.at(40, y), 0) << y;
    // Thinning counts cells beyond the design as unselected.
    fx::blank(doc, 40);
    lift(doc, 0, 0, 0, 5);
    doc.transform.thickenY = -3;
    renderSelection(doc, false);
    EXPECT_EQ(cells(doc), rects(40, {{0, 2, 0, 4}}));
}

TEST(Reshaping, CentreBendLiftsTheMiddleAndKeepsTheEnds)
{
    SealDocument doc;
    fx::blank(doc, 40);
    lift(doc, 5, 20, 35, 21);
    doc.transform.bendSide = BendSide::Center;
    doc.transform.bendY = -10;
    renderSelection(doc, false);
    const auto &p = doc.selection.moved;
    EXPECT_EQ(p.at(20, 10), 1);
    EXPECT_EQ(p.at(20, 11), 1);
    EXPECT_EQ(p.at(20, 20), 0);
    EXPECT_EQ(p.at(5, 20), 1);
    EXPECT_EQ(p.at(35, 21), 1);
    EXPECT_EQ(fx::count(p, 40, 40), 62); // every column moved, none lost
    // "left" moves the left end by n along an arc and keeps the right end.
    fx::blank(doc, 40);
    lift(doc, 5, 20, 35, 21);
    doc.transform.bendSide = BendSide::Left;
    doc.transform.bendY = 6;
    renderSelection(doc, false);
    EXPECT_EQ(p.at(5, 26), 1);
    EXPECT_EQ(p.at(5, 20), 0);
    EXPECT_EQ(p.at(35, 20), 1);
    // A horizontal bend of a vertical bar, anchored at the top ("buttom" moves the bottom).
    fx::blank(doc, 40);
    lift(doc, 10, 5, 11, 30);
    doc.transform.bendSide = BendSide::Bottom;
    doc.transform.bendX = 7;
    renderSelection(doc, false);
    EXPECT_EQ(p.at(10, 5), 1);
    EXPECT_EQ(p.at(17, 30), 1);
    EXPECT_EQ(p.at(10, 30), 0);
}

TEST(Reshaping, BendOfASingleColumnOrRowLeavesItUnchanged)
{
    SealDocument doc;
    struct Case {
        const char *pos;
        int bendX, bendY;
        std::array<int, 4> bar;
    };
    const Case cases[] = {
        {"center", 0, 5, {20, 5, 20, 30}}, {"left", 0, -4, {20, 5, 20, 30}},
        {"center", 5, 0, {5, 20, 30, 20}}, {"top", -4, 0, {5, 20, 30, 20}},
    };
    for (const Case &c : cases) {
        fx::blank(doc, 40);
        lift(doc, c.bar[0], c.bar[1], c.bar[2], c.bar[3]);
        doc.transform.bendSide = side(c.pos);
        doc.transform.bendX = c.bendX;
        doc.transform.bendY = c.bendY;
        renderSelection(doc, true);
        EXPECT_EQ(doc.selection.moved, doc.selection.lifted) << c.pos;
    }
}

TEST(Arrows, ChangeTheParameterOfTheChoice)
{
    struct Case {
        TransformChoice choice;
        const char *bendSide;
        Arrow arrow;
        int offsetX, offsetY, zoomX, zoomY, bendX, bendY, thickenX, thickenY;
    };
    using C = TransformChoice;
    using A = Arrow;
    const Case cases[] = {
        {C::Move, "", A::Up, 0, -5, 0, 0, 0, 0, 0, 0},
        {C::Move, "", A::Right, 5, 0, 0, 0, 0, 0, 0, 0},
        {C::Grow, "", A::Up, 0, 0, 0, 5, 0, 0, 0, 0},
        {C::Grow, "", A::Down, 0, 0, 0, -5, 0, 0, 0, 0},
        {C::Grow, "", A::Left, 0, 0, -5, 0, 0, 0, 0, 0},
        {C::Thicken, "", A::Up, 0, 0, 0, 0, 0, 0, 0, 1}, // always by 1
        {C::Thicken, "", A::Left, 0, 0, 0, 0, 0, 0, -1, 0},
        {C::Bend, "center", A::Up, 0, 0, 0, 0, 0, -5, 0, 0},
        {C::Bend, "center", A::Right, 0, 0, 0, 0, 5, 0, 0, 0},
        {C::Bend, "left", A::Down, 0, 0, 0, 0, 0, 5, 0, 0},
        {C::Bend, "right", A::Left, 0, 0, 0, 0, 0, 0, 0, 0},
        {C::Bend, "top", A::Left, 0, 0, 0, 0, -5, 0, 0, 0},
        {C::Bend, "buttom", A::Up, 0, 0, 0, 0, 0, 0, 0, 0},
        {C::Other, "", A::Up, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    SealDocument doc;
    for (const Case &c : cases) {
        fx::blank(doc, 40);
        lift(doc, 10, 10, 20, 20);
        rowOf(doc.selection.overlay, 0)[0] = 0xFFFFFFFFu; // stale overlay: every arrow re-renders
        doc.transform.bendSide = side(c.bendSide);
        arrowPress(doc, c.choice, c.arrow, 5, false);
        const int got[] = {doc.transform.offsetX, doc.transform.offsetY, doc.transform.zoomX, doc.transform.zoomY, doc.transform.bendX, doc.transform.bendY, doc.transform.thickenX, doc.transform.thickenY};
        const int want[] = {c.offsetX, c.offsetY, c.zoomX, c.zoomY, c.bendX, c.bendY, c.thickenX, c.thickenY};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(got[i], want[i]) << "case " << (&c - cases) << " parameter " << i;
        EXPECT_EQ(fx::overlayMismatches(doc), 0);
    }
}

TEST(Reshaping, StaleCellsBeyondTheDesignNeverJoinOrCount)
{
    // What a larger design left in the planes past the current side.
    SealDocument doc;
    fx::blank(doc, 220);
    for (int i = 0; i < kPlaneSide; ++i)
        for (int j = 220; j < kPlaneSide; ++j)
            doc.design.strokes.at(j, i) = doc.design.strokes.at(i, j) = doc.selection.moved.at(j, i) = doc.selection.moved.at(i, j) = 1;
    lift(doc, 218, 50, 219, 60); // against the last column
    doc.transform.bendSide = BendSide::Center;
    doc.transform.bendX = -6;
    renderSelection(doc, true);
    // Every row moves left as a pair; the stale ink right of column 219 pulls nothing back.
    EXPECT_EQ(fx::count(doc.selection.moved, 220, 220), 22);
    EXPECT_EQ(doc.selection.moved.at(212, 55), 1);
    EXPECT_EQ(doc.selection.moved.at(213, 55), 1);
    EXPECT_EQ(doc.selection.moved.at(219, 55), 0);
    EXPECT_EQ(fx::overlayMismatches(doc), 0);
}

TEST(Reshaping, ExtremeParametersOnTheLargestDesignStayInside)
{
    struct Case {
        int offsetX, offsetY, zoomX, zoomY, bendX, bendY, thickenX, thickenY;
        const char *pos;
        bool empty; // nothing of the selection can remain
    };
    const Case cases[] = {
        {520, 0, 0, 0, 0, 0, 0, 0, "", true},           // moved right past the edge
        {0, -1000, 0, 0, 0, 0, 0, 0, "", true},         // moved up past the edge
        {0, 0, -261, -261, 0, 0, 0, 0, "", false},      // shrunk to about a cell
        {0, 0, -400, -400, 0, 0, 0, 0, "", false},      // shrunk past nothing: mirrored
        {0, 0, 600, 600, 0, 0, 0, 0, "", false},        // grown far past the edges
        {-520, 520, 0, 0, 0, 0, 0, 0, "", true},        // off a corner
        {0, 0, 0, 0, 1500, -1500, 0, 0, "center", false},
        {0, 0, 0, 0, -1500, 1500, 0, 0, "top", false},
        {0, 0, 0, 0, 0, 1500, 0, 0, "right", false},
        {0, 0, 0, 0, 0, 0, 600, 600, "", false},        // thickened over the whole design
        {0, 0, 0, 0, 0, 0, -600, -600, "", true},       // thinned away
        {300, 300, 50, 50, 900, 900, 30, -30, "center", false},
    };
    SealDocument doc;
    fx::blank(doc, 520);
    const QImage design = doc.design.bitmap.copy();
    for (const Case &c : cases) {
        for (bool stretching : {false, true}) {
            doc.selection.lifted.fill(0);
            doc.selection.moved.fill(0);
            lift(doc, 0, 0, 519, 3);    // the top rows, outermost included
            lift(doc, 516, 0, 519, 519); // the right columns
            lift(doc, 200, 200, 260, 300);
            fx::ink(doc, 0, 100, 519, 101); // design ink for the stretch to join
            doc.transform.offsetX = c.offsetX, doc.transform.offsetY = c.offsetY, doc.transform.zoomX = c.zoomX, doc.transform.zoomY = c.zoomY;
            doc.transform.bendX = c.bendX, doc.transform.bendY = c.bendY, doc.transform.thickenX = c.thickenX, doc.transform.thickenY = c.thickenY;
            doc.transform.bendSide = side(c.pos);
            const QImage before = doc.design.bitmap.copy();
            renderSelection(doc, stretching);
            SCOPED_TRACE(testing::Message() << c.offsetX << "," << c.offsetY << " zm " << c.zoomX << " wan " << c.bendX << ","
                                            << c.bendY << " futo " << c.thickenX << " " << stretching);
            EXPECT_EQ(fx::overlayMismatches(doc), 0);
            EXPECT_EQ(doc.selection.overlay.size(), doc.design.bitmap.size());
            EXPECT_TRUE(doc.design.bitmap == before); // the arrows never touch the design
            if (c.empty && !stretching) {
                EXPECT_EQ(fx::count(doc.selection.moved, 520, 520), 0);
            }
            for (int i = 0; i < kPlaneSide; ++i) // nothing written past the design
                for (int j = 520; j < kPlaneSide; ++j)
                    ASSERT_TRUE(doc.selection.moved.at(i, j) == 0 && doc.selection.moved.at(j, i) == 0) << i << "," << j;
            fx::ink(doc, 0, 100, 519, 101, 0);
        }
    }
    EXPECT_TRUE(doc.design.bitmap == design);
}
