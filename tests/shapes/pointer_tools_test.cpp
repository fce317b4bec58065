#include <gtest/gtest.h>

#include <QPainter>

#include "fixtures.h"
#include "shapes/pointer_tools.h"

using namespace hanko;

namespace {

// Records what the tools ask of the window.
struct RecordingHost : ToolHost {
    QList<std::pair<QPoint, QPoint>> pans;
    QList<ToolKind> toolChanges;
    int lifted = 0, edits = 0, repaints = 0;
    void panBy(QPoint anchor, QPoint pixel) override { pans << std::pair{anchor, pixel}; }
    void repaint() override { ++repaints; }
    void toolChanged(ToolKind tool) override { toolChanges << tool; }
    void selectionLifted() override { ++lifted; }
    void designEdited() override { ++edits; }
};

// A 60 x 60 design with the tools on it; pointer values are built by the helpers.
class PointerToolsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fx::blank(doc, 60);
    }
    static PointerValue at(int x, int y, Qt::MouseButtons held = Qt::NoButton, Qt::MouseButton changed = Qt::NoButton,
                           Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        return {QPoint(x, y), held, changed, mods};
    }
    void press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        tools.press(at(x, y, b, b, m));
    }
    void drag(int x, int y, Qt::MouseButtons b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        tools.move(at(x, y, b, Qt::NoButton, m));
    }
    void release(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        tools.release(at(x, y, Qt::NoButton, b, m));
    }
    // A whole stroke: press, moves through the points (the first only anchors), release.
    void stroke(std::initializer_list<QPoint> points, Qt::MouseButton b = Qt::LeftButton,
                Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        const QPoint first = *points.begin();
        press(first.x(), first.y(), b, m);
        for (const QPoint &p : points)
            drag(p.x(), p.y(), b, m);
        const QPoint last = *(points.end() - 1);
        release(last.x(), last.y(), b, m);
    }
    // The current tool's guides as the canvas paints them, one pixel a cell.
    QImage guides() const
    {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        tools.paintOverlay(painter);
        return image;
    }
    int inkIn(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                n += doc.design.strokes.at(x, y);
        return n;
    }

    SealDocument doc;
    RecordingHost host;
    PointerTools tools{doc, host};
};

} // namespace

TEST_F(PointerToolsTest, PenDrawsOnRelease)
{
    tools.penWidthIndex = 0; // width 1, through pixel centres
    stroke({{10, 20}, {40, 20}});
    // The end pixels are only half covered: design reading leaves them out.
    EXPECT_EQ(fx::dump(doc.design.strokes, 9, 19, 4, 3), fx::picture({"....", "..##", "...."}));
    EXPECT_EQ(inkIn(0, 20, 59, 20), 29);
    EXPECT_EQ(inkIn(0, 0, 59, 19) + inkIn(0, 21, 59, 59), 0);
    EXPECT_EQ(host.edits, 1);
    EXPECT_EQ(tools.anchor(), QPoint(-1, -1));

    // Width 2 runs between pixel corners: the rows either side of the line.
    tools.penWidthIndex = 1;
    stroke({{10, 40}, {40, 40}});
    EXPECT_EQ(inkIn(20, 39, 20, 40), 2);
    EXPECT_EQ(inkIn(20, 38, 20, 38) + inkIn(20, 41, 20, 41), 0);
}

TEST_F(PointerToolsTest, EraseByRightButtonCtrlOrTheCtrlBox)
{
    fx::ink(doc, 0, 10, 59, 12);
    tools.penWidthIndex = 4;
    stroke({{5, 11}, {15, 11}}, Qt::RightButton);
    EXPECT_EQ(inkIn(6, 10, 14, 12), 0);
    stroke({{25, 11}, {35, 11}}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(inkIn(26, 10, 34, 12), 0);
    tools.ctrlLock = true;
    stroke({{45, 11}, {55, 11}});
    EXPECT_EQ(inkIn(46, 10, 54, 12), 0);
    EXPECT_GT(inkIn(17, 10, 23, 12), 0); // untouched between the strokes
}

TEST_F(PointerToolsTest, AClickWithoutMovementEndsAStrokeAndDrawsNothing)
{
    stroke({{10, 10}, {30, 10}});
    const QImage after = doc.design.bitmap.copy();
    press(50, 50);
    release(50, 50);
    EXPECT_EQ(doc.design.bitmap, after);
}

TEST_F(PointerToolsTest, PanningByTheScrollToolShiftAndTheMiddleButton)
{
    tools.setTool(ToolKind::Scroll);
    press(0, 5); // column 0 never anchors
    drag(8, 5);
    EXPECT_TRUE(host.pans.isEmpty());
    press(4, 5);
    drag(8, 6);
    ASSERT_EQ(host.pans.size(), 1);
    EXPECT_EQ(host.pans[0], std::pair(QPoint(4, 5), QPoint(8, 6)));
    release(9, 9);
    EXPECT_EQ(host.pans.size(), 2); // the release pans once more
    EXPECT_EQ(inkIn(0, 0, 59, 59), 0);

    tools.setTool(ToolKind::Pen);
    host.pans.clear();
    press(10, 10, Qt::LeftButton, Qt::ShiftModifier); // Shift anchors with the pen ...
    drag(20, 20, Qt::LeftButton, Qt::ShiftModifier);  // ... and a Shift drag pans
    EXPECT_EQ(host.pans.size(), 1);
    release(20, 20);
    tools.setTool(ToolKind::Line);
    host.pans.clear();
    press(10, 10, Qt::MiddleButton);
    drag(12, 12, Qt::MiddleButton);
    EXPECT_EQ(host.pans.size(), 1);
    EXPECT_EQ(inkIn(0, 0, 59, 59), 0);
}

TEST_F(PointerToolsTest, StraightLineSnapsLocksAndErases)
{
    struct Row {
        const char *name;
        QPoint second;
        Qt::KeyboardModifiers mods;
        QPoint end; // where the line ends after snapping and locking
    };
    const Row rows[] = {
        {"within 9 in x gives a vertical line", {19, 45}, Qt::NoModifier, {15, 45}},
        {"within 9 in y gives a horizontal line", {45, 24}, Qt::NoModifier, {45, 20}},
        {"within 9 in both gives a zero-length line", {20, 25}, Qt::NoModifier, {15, 20}},
        {"Shift: the longer displacement wins", {45, 35}, Qt::ShiftModifier, {45, 20}},
        {"Shift: a tie is vertical", {35, 40}, Qt::ShiftModifier, {15, 40}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        tools.penWidthIndex = 0;
        tools.setTool(ToolKind::Pen);
        tools.setTool(ToolKind::Line);
        release(15, 20);
        EXPECT_EQ(tools.anchor(), QPoint(15, 20));
        EXPECT_NE(guides().pixel(3, 20), 0u); // the crosshair runs across the design
        release(r.second.x(), r.second.y(), Qt::LeftButton, r.mods);
        EXPECT_EQ(tools.anchor(), QPoint(-1, -1));
        EXPECT_EQ(guides().pixel(3, 20), 0u); // the crosshair is gone
        // Width 1 through pixel centres: every cell strictly between the ends.
        const int length = std::abs(r.end.x() - 15) + std::abs(r.end.y() - 20);
        if (length == 0)
            EXPECT_LE(inkIn(0, 0, 59, 59), 1); // a dot at most
        else
            EXPECT_EQ(inkIn(0, 0, 59, 59), length - 1);
        if (length > 1) {
            const QPoint step((r.end.x() > 15) - (r.end.x() < 15), (r.end.y() > 20) - (r.end.y() < 20));
            EXPECT_EQ(doc.design.strokes.at(r.end.x() - step.x(), r.end.y() - step.y()), 1);
        }
    }
    // The alternate click (right button) draws black.
    fx::ink(doc, 0, 30, 59, 30);
    tools.setTool(ToolKind::Pen);
    tools.setTool(ToolKind::Line);
    release(5, 30);
    release(50, 30, Qt::RightButton);
    EXPECT_EQ(inkIn(6, 30, 49, 30), 0);
}

TEST_F(PointerToolsTest, FillFromAnyToolWithAltAndBackToThePen)
{
    fx::draw(doc, 10, 10, {"#####", "#...#", "#...#", "#####"});
    tools.setTool(ToolKind::Fill);
    release(12, 11);
    EXPECT_EQ(doc.design.strokes.at(12, 11), 1);
    EXPECT_EQ(tools.tool(), ToolKind::Pen);
    EXPECT_EQ(host.toolChanges, QList<ToolKind>{ToolKind::Pen});
    EXPECT_EQ(host.edits, 1);
    // Alt-click with the pen fills instead of ending a stroke.
    release(40, 40, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(doc.design.strokes.at(40, 40), 1);
    EXPECT_EQ(doc.design.strokes.at(12, 11), 1);
}

TEST_F(PointerToolsTest, PolygonSelectionLiftsWhatItEncloses)
{
    fx::ink(doc, 20, 20, 30, 30);
    fx::ink(doc, 50, 50, 52, 52);
    tools.setTool(ToolKind::PolygonSelect);
    release(15, 15);
    EXPECT_EQ(tools.firstVertex(), QPoint(15, 15));
    release(40, 15);
    release(40, 40);
    EXPECT_EQ(host.lifted, 0);
    release(15, 40, Qt::RightButton); // the alternate click closes it
    EXPECT_EQ(host.lifted, 1);
    EXPECT_EQ(inkIn(20, 20, 30, 30), 0);
    int selected = 0;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 60; ++y)
            selected += doc.selection.moved.at(x, y);
    EXPECT_EQ(selected, 121);
    EXPECT_EQ(doc.design.strokes.at(51, 51), 1); // outside stays
}

TEST_F(PointerToolsTest, GuidesShowTheClicksSoFarAndNeverEnterTheDesign)
{
    const QImage blankOverlay = doc.selection.overlay;
    auto guideCells = [this] {
        const QImage g = guides();
        int n = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                n += qAlpha(g.pixel(x, y)) != 0;
        return n;
    };
    struct Row {
        const char *name;
        ToolKind tool;
        QList<QPoint> clicks; // all but the closing one
        QList<QPoint> shown;  // cells the guides cover after them
    };
    const Row rows[] = {
        {"rectangle: a cross on the first corner", ToolKind::RectangleSelect, {{20, 20}}, {{20, 16}, {16, 20}, {24, 20}}},
        {"corner: a cross on the first corner", ToolKind::RoundCorner, {{20, 20}}, {{20, 24}}},
        {"polygon: the cross, then the outline so far", ToolKind::PolygonSelect, {{10, 10}, {40, 10}, {40, 40}},
         {{25, 10}, {40, 25}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        tools.setTool(ToolKind::Pen);
        tools.setTool(r.tool);
        EXPECT_EQ(guideCells(), 0);
        for (const QPoint &c : r.clicks)
            release(c.x(), c.y());
        const QImage g = guides();
        for (const QPoint &c : r.shown)
            EXPECT_NE(qAlpha(g.pixel(c)), 0) << c.x() << "," << c.y();
        EXPECT_EQ(doc.selection.overlay, blankOverlay); // the document holds no guide
        // Another tool drops the clicks: nothing is left to show when the tool comes back.
        tools.setTool(ToolKind::Pen);
        tools.setTool(r.tool);
        EXPECT_EQ(guideCells(), 0);
    }
}

TEST_F(PointerToolsTest, PolygonClosesNearTheFirstVertex)
{
    fx::ink(doc, 20, 20, 25, 25);
    tools.setTool(ToolKind::PolygonSelect);
    release(15, 15);
    release(35, 15);
    release(35, 35);
    release(15, 35);
    EXPECT_EQ(host.lifted, 0);
    release(19, 12); // less than 10 from the first vertex in x and in y
    EXPECT_EQ(host.lifted, 1);
    EXPECT_EQ(doc.selection.moved.at(22, 22), 1);
}

TEST_F(PointerToolsTest, PolygonAlongTheDesignsEdgeLiftsOnlyWhatItEncloses)
{
    fx::ink(doc, 5, 5, 12, 12);
    fx::ink(doc, 40, 40, 45, 45);
    tools.setTool(ToolKind::PolygonSelect);
    // Through the corner cell (0, 0) and along column 0, where no edge is drawn.
    release(20, 20);
    release(20, 0);
    release(0, 0);
    release(0, 20, Qt::RightButton);
    EXPECT_EQ(host.lifted, 1);
    EXPECT_EQ(doc.selection.moved.at(8, 8), 1);
    EXPECT_EQ(inkIn(5, 5, 12, 12), 0);
    EXPECT_EQ(doc.design.strokes.at(42, 42), 1); // the rest of the design stays
    EXPECT_EQ(doc.selection.moved.at(42, 42), 0);
}

TEST_F(PointerToolsTest, CtrlClickOfThePolygonSelectsTheStrokeUnderIt)
{
    fx::ink(doc, 10, 10, 14, 30);
    fx::ink(doc, 30, 10, 34, 30);
    tools.setTool(ToolKind::PolygonSelect);
    release(20, 20, Qt::LeftButton, Qt::ControlModifier); // empty cell: nothing
    EXPECT_EQ(tools.tool(), ToolKind::PolygonSelect);
    EXPECT_EQ(host.lifted, 0);
    release(12, 20, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(host.toolChanges, QList<ToolKind>{ToolKind::PointSelect});
    EXPECT_EQ(host.lifted, 1);
    EXPECT_EQ(inkIn(10, 10, 14, 30), 0);
    EXPECT_EQ(inkIn(30, 10, 34, 30), 5 * 21);
}

TEST_F(PointerToolsTest, RectangleAndCornerToolsTakeTwoClicks)
{
    fx::ink(doc, 20, 20, 40, 40);
    tools.setTool(ToolKind::RectangleSelect);
    release(18, 18);
    EXPECT_EQ(host.lifted, 0);
    release(30, 30);
    EXPECT_EQ(host.lifted, 1);
    EXPECT_EQ(doc.design.strokes.at(25, 25), 0);
    EXPECT_EQ(doc.design.strokes.at(35, 35), 1);

    SetUp();
    fx::ink(doc, 20, 20, 40, 40);
    tools.setTool(ToolKind::RoundCorner);
    release(15, 15);
    EXPECT_EQ(host.edits, 0);
    release(30, 30);
    EXPECT_EQ(host.edits, 1);
    EXPECT_EQ(doc.design.strokes.at(20, 20), 0); // the corner is rounded off
    EXPECT_EQ(tools.anchor(), QPoint(-1, -1));
}

TEST_F(PointerToolsTest, MoveDragAddsToTheOffset)
{
    tools.setTool(ToolKind::Move);
    press(10, 10);
    drag(10, 10); // takes the anchor
    drag(15, 8);
    drag(18, 9);
    EXPECT_EQ(doc.transform.offsetX, 8);
    EXPECT_EQ(doc.transform.offsetY, -1);
}
