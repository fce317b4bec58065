/*
 * Drives the pointer tools on a document while a DesignHistory records the edits, then checks that
 * undo and redo give back the exact designs. The fixture is also the tools' host: a finished edit
 * reaches designEdited, which records a step, and a lifted selection sets floating. Tests that
 * draw directly into the document call startHere afterwards, so that ink belongs to the starting
 * design and not to a step. The later tests cover floating selections, a change of design size and
 * the memory budget.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "shapes/design_history.h"
#include "shapes/frames.h"
#include "shapes/pointer_tools.h"
#include "shapes/selection.h"
#include "shapes/tool_actions.h"

using namespace hanko;

namespace {

// The tools on a design with the history recording every edit, as the editor does.
class History : public testing::Test, public ToolHost {
protected:
    void SetUp() override
    {
        fx::blank(doc, 80);
        startHere();
    }
    // The document as it is now is the start of the history.
    void startHere()
    {
        // Drops the recorded steps and takes material index 0 for the present design; the test on
        // a new design calls clear again with another index.
        history.clear(0);
    }
    // The tests look only at the document and the history, so these notices need no reaction.
    void panBy(QPoint, QPoint) override {}
    void repaint() override {}
    void toolChanged(ToolKind) override {}
    // Only ok() resets this flag; an undo in a test leaves it as it was.
    void selectionLifted() override { floating = true; }
    void designEdited() override { history.recordEdit(QStringLiteral("edit")); }

    void stroke(QPoint from, QPoint to)
    {
        tools.setTool(ToolKind::Pen);
        // The second field holds the buttons that are down, the third the button that caused the
        // event. A move therefore has Left and NoButton, and a release has them the other way
        // round.
        tools.press({from, Qt::LeftButton, Qt::LeftButton, {}});
        tools.move({from, Qt::LeftButton, Qt::NoButton, {}});
        tools.move({to, Qt::LeftButton, Qt::NoButton, {}});
        tools.release({to, Qt::NoButton, Qt::LeftButton, {}});
    }
    void click(ToolKind tool, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // Set again on each click. Choosing the tool already in use must keep the points given so
        // far, or two clicks could not make a corner.
        tools.setTool(tool);
        // A release without a press is enough for the corner and selection tools used here.
        tools.release({at, Qt::NoButton, b, {}});
    }
    void ok()
    {
        // The commit comes first, so that the recorded step holds the design with the moved ink
        // put down.
        commitSelection(doc);
        floating = false;
        designEdited();
    }

    // Members are built in this order, and history and tools both refer to doc, so doc has to stay
    // first.
    SealDocument doc;
    DesignHistory history{doc};
    PointerTools tools{doc, *this};
    bool floating = false;
};

} // namespace

TEST_F(History, ACornerAndAStrokeAreTwoSteps)
{
    fx::ink(doc, 20, 20, 50, 50);
    startHere();
    // A deep copy, sharing no pixels with the bitmap that the tools go on changing.
    const QImage beforeCorner = doc.design.bitmap.copy();
    click(ToolKind::RoundCorner, {15, 15});
    // The second click completes the rectangle from 15 to 35. The block's corner at (20, 20) lies
    // inside it and is rounded away, which the checks on that cell rely on.
    click(ToolKind::RoundCorner, {35, 35});
    const QImage afterCorner = doc.design.bitmap.copy();
    ASSERT_NE(afterCorner, beforeCorner);
    stroke({5, 70}, {70, 70});
    const QImage afterStroke = doc.design.bitmap.copy();
    // The one-level copy would go back past the corner; the history takes the stroke only.
    history.undo(false);
    EXPECT_EQ(doc.design.bitmap, afterCorner);
    EXPECT_EQ(doc.design.strokes.at(20, 20), 0);
    history.undo(false);
    EXPECT_EQ(doc.design.bitmap, beforeCorner);
    EXPECT_EQ(doc.design.strokes.at(20, 20), 1);
    history.redo();
    history.redo();
    EXPECT_EQ(doc.design.bitmap, afterStroke);
}

TEST_F(History, StepsGoBackOneEditAtATimeAndForwardAgain)
{
    // states[0] is the blank design and states[i] the design after i strokes. Each stroke has its
    // own row, so no two states are alike.
    QList<QImage> states{doc.design.bitmap.copy()};
    for (int i = 0; i < 5; ++i) {
        stroke({10, 10 + 10 * i}, {60, 10 + 10 * i});
        states << doc.design.bitmap.copy();
    }
    for (int i = 4; i >= 0; --i) {
        history.undo(false);
        EXPECT_EQ(doc.design.bitmap, states[i]) << "undo to state " << i;
    }
    // Five strokes are used up by exactly five undos, so no stroke was recorded twice.
    EXPECT_FALSE(history.canUndo());
    for (int i = 1; i <= 5; ++i) {
        history.redo();
        EXPECT_EQ(doc.design.bitmap, states[i]) << "redo to state " << i;
    }
    // A new edit after an undo drops the steps that were undone.
    history.undo(false);
    stroke({10, 75}, {60, 75});
    EXPECT_FALSE(history.canRedo());
}

TEST_F(History, AClickThatChangesNothingIsNoStep)
{
    stroke({10, 10}, {60, 10});
    const QImage drawn = doc.design.bitmap.copy();
    // The pen is still the tool from the stroke above; a press and release with no move draws
    // nothing.
    tools.press({QPoint(40, 40), Qt::LeftButton, Qt::LeftButton, {}});
    tools.release({QPoint(40, 40), Qt::NoButton, Qt::LeftButton, {}});
    EXPECT_EQ(history.stack().count(), 1);
    history.undo(false);
    EXPECT_NE(doc.design.bitmap, drawn); // the stroke, not the click, is undone
}

TEST_F(History, UndoAfterOkAndWhileASelectionFloats)
{
    fx::ink(doc, 20, 20, 40, 40);
    startHere();
    stroke({5, 70}, {70, 70});
    const QImage start = doc.design.bitmap.copy();

    // Undo after OK returns to the design from before the lift, the stroke
    // kept (the one-level copy would lose the stroke too).
    click(ToolKind::RectangleSelect, {15, 15});
    // The second corner lifts the ink. The rectangle from 15 to 45 encloses the block but not the
    // stroke at row 70.
    click(ToolKind::RectangleSelect, {45, 45});
    ASSERT_TRUE(floating);
    arrowPress(doc, TransformChoice::Move, Arrow::Right, 5, false);
    // Lift, move and commit together make one step, so a single undo below returns to start.
    ok();
    const QImage moved = doc.design.bitmap.copy();
    history.undo(false);
    EXPECT_EQ(doc.design.bitmap, start);
    history.redo();
    EXPECT_EQ(doc.design.bitmap, moved);

    // Undo while a selection floats puts the lifted ink back.
    click(ToolKind::PolygonSelect, {10, 10});
    click(ToolKind::PolygonSelect, {60, 10});
    click(ToolKind::PolygonSelect, {60, 60});
    // The right button adds the last point and closes the polygon, which lifts the ink.
    click(ToolKind::PolygonSelect, {10, 60}, Qt::RightButton);
    ASSERT_TRUE(floating);
    ASSERT_NE(doc.design.bitmap, moved);
    // The argument says that a selection floats. This undo ends the selection only, so the step
    // made by OK stays and the design is moved, not start.
    history.undo(true);
    EXPECT_EQ(doc.design.bitmap, moved);
    int selected = 0;
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 80; ++y)
            selected += doc.selection.lifted.at(x, y) + doc.selection.moved.at(x, y);
    EXPECT_EQ(selected, 0);
}

TEST_F(History, ANewDesignStepRestoresEveryPlaneAndTheSize)
{
    SealDocument fresh;
    buildEmptyDesign(fresh, QStringLiteral("13.5"));
    // Assigned into the existing object, because history and tools keep referring to doc.
    doc = fresh;
    fx::ink(doc, 100, 100, 150, 150);
    startHere();
    history.clear(3); // made for the 13.5 item
    const SealDesign before = doc.design;
    // Matches neither index used below, so a callback that never runs is noticed.
    int restoredIndex = -1;
    history.restoreMaterialIndex = [&](int i) { restoredIndex = i; };
    applyMaterialSize(doc, QStringLiteral("角21"));
    // Called after the size has changed, with the design from before and the new index 13. Undo
    // must then report 3 and redo 13.
    history.recordNewDesign(QStringLiteral("size"), before, 13);
    const SealDesign after = doc.design;
    history.undo(false);
    EXPECT_EQ(restoredIndex, 3);
    EXPECT_EQ(doc.design.bitmap, before.bitmap);
    EXPECT_TRUE(doc.design.strokes == before.strokes);
    EXPECT_TRUE(doc.design.material == before.material);
    EXPECT_TRUE(doc.design.frame == before.frame);
    // The overlay has to follow the design back to its old size.
    EXPECT_EQ(doc.selection.overlay.size(), doc.design.bitmap.size());
    history.redo();
    EXPECT_EQ(restoredIndex, 13);
    EXPECT_EQ(doc.design.bitmap, after.bitmap);
    EXPECT_TRUE(doc.design.material == after.material);
}

TEST_F(History, OldStepsGoBeyondTheMemoryBudget)
{
    SealDocument big;
    buildEmptyDesign(big, QStringLiteral("角24"));
    doc = big;
    startHere();
    const qint64 image = doc.design.bitmap.sizeInBytes();
    // Room for six uncompressed bitmaps against twenty strokes, so older steps have to go while at
    // least three remain.
    history.budget = 6 * image;
    for (int i = 0; i < 20; ++i)
        stroke({60, 60 + 15 * i}, {400, 60 + 15 * i});
    EXPECT_LE(history.memoryUse(), history.budget);
    EXPECT_GE(history.stack().count(), 3);
    EXPECT_LT(history.stack().count(), 20);
    // What is kept still undoes and redoes exactly.
    const QImage last = doc.design.bitmap.copy();
    // Undoing stops at the oldest step kept, which is no longer the empty design.
    while (history.canUndo())
        history.undo(false);
    while (history.canRedo())
        history.redo();
    EXPECT_EQ(doc.design.bitmap, last);
}
