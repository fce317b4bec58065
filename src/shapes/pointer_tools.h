#pragma once
#include <QPoint>
#include <QPolygon>
#include <memory>

#include "document/seal_document.h"

namespace hanko {

// The tools of the editor's one radio group. The transform choices other
// than the move are one entry: the pointer ignores them.
enum class ToolKind {
    Scroll,          // "スクロール": drag pans
    Pen,             // "ペン": left draws, right or Ctrl+left erases
    Fill,            // "塗り"
    Line,            // "直線": two clicks
    PolygonSelect,   // "選択": clicks, closed by the alternate click
    RectangleSelect, // "選択3": two clicks
    PointSelect,     // "点で選択": the connected stroke under the pointer
    RoundCorner,     // "角丸": two clicks
    SquareCorner,    // "直角": two clicks
    Move,            // "移動" in transform mode: a drag adds to the offset
    OtherTransform,  // the other transform choices
};

// One pointer event as the canvas hands it over: the pixel under the pointer
// (rounded half to even), the buttons held, the button that changed (press,
// release) and the modifiers.
struct PointerValue {
    QPoint cell;
    Qt::MouseButtons buttons = Qt::NoButton;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What the tools ask of whoever shows the design.
class ToolHost {
public:
    virtual ~ToolHost() = default;
    // Pans the canvas so the design spot at anchor comes under the pointer's pixel.
    virtual void panBy(QPoint anchor, QPoint pixel) = 0;
    virtual void repaint() = 0;
    // The tools made another tool current (the pen after a fill, the point
    // selection from a Ctrl-click): the radio buttons follow.
    virtual void toolChanged(ToolKind tool) = 0;
    // A selection floats now: the window's half of entering transform mode.
    virtual void selectionLifted() = 0;
    // An edit of the design ended: one step for the history.
    virtual void designEdited() = 0;
};

// The pointer tools: press, move and release on the design with the current
// tool, the buttons and the modifiers, as one state machine shared by the
// canvas and the batch edit. Pointer state (anchors, first polygon vertex)
// lives here, not in the document.
class PointerTools {
public:
    PointerTools(SealDocument &doc, ToolHost &host);
    ~PointerTools();

    ToolKind tool() const { return tool_; }
    // Makes a tool current, with the change handlers of the old and the new one.
    void setTool(ToolKind tool);

    // The pen width in pixels is the index + 1 ("1" ... "10"; 2 at start).
    int penWidthIndex = 1;
    // "CtrolキーON": stands for a held Ctrl key.
    bool ctrlLock = false;
    // The canvas shows the impression: guides take colours that show on it.
    bool previewShown = false;

    void press(const PointerValue &p);
    void move(const PointerValue &p);
    void release(const PointerValue &p);
    // Drops the anchors (entering transform mode, a new design).
    void dropAnchors();

    QPoint anchor() const { return {preX_, preY_}; }
    QPoint firstVertex() const { return {x00_, y00_}; }

private:
    void drawStroke(QPoint from, QPoint to, bool erase);
    void endStroke();
    void lineRelease(const PointerValue &p, bool alternate);
    void polygonRelease(const PointerValue &p, bool alternate);
    void rectangleRelease();
    void cornerRelease(bool round);
    void plusMark(QPoint at);
    void crosshairMark(QPoint at);
    void overlayLine(QPointF from, QPointF to, QRgb colour);
    void clearOverlay();
    void toolChangeHandler(ToolKind tool);

    SealDocument &doc_;
    ToolHost &host_;
    ToolKind tool_ = ToolKind::Pen;
    int x1_ = 0, y1_ = 0;
    int preX_ = -1, preY_ = -1, x00_ = -1, y00_ = -1;
    QPolygon polygon_; // the polygon selection's vertices so far
};

} // namespace hanko
