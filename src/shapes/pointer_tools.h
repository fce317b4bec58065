#pragma once
#include <QPoint>
#include <QPolygon>
#include <array>
#include <memory>

#include "document/seal_document.h"

class QPainter;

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
constexpr int kToolKindCount = int(ToolKind::OtherTransform) + 1;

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

class PointerTools;

// One tool of the radio group: what it does with the presses, drags and clicks
// that are its own, and the guides it shows while it waits for its next click.
// What the pointer does whatever the tool (the middle button pans, Alt-click
// fills, the pen's buttons stroke) belongs to PointerTools.
class Tool {
public:
    explicit Tool(PointerTools &pointer) : pointer_(pointer) {}
    virtual ~Tool() = default;

    virtual ToolKind kind() const = 0;
    // Chosen or left: what the tool starts afresh either way.
    virtual void reset() {}
    virtual void press(const PointerValue &) {}
    // A drag with the left button pans instead of drawing (the scroll tool).
    virtual bool panWhenDragged() const { return false; }
    // A drag strokes with the pen's buttons (the pen).
    virtual bool strokeWhenDragged() const { return false; }
    // A drag, after the pointer's own part; draw: the left button draws.
    virtual void drag(const PointerValue &, bool /*draw*/) {}
    // What a release ends for this tool before its click (the pen's stroke,
    // the scroll tool's drag, the fill).
    enum class Ending { None, Drag, Stroke, Fill };
    virtual Ending ending(const PointerValue &) const { return Ending::None; }
    // The button came up: the tool's click. alternate: the right button, Ctrl or the Ctrl box.
    virtual void click(const PointerValue &, bool /*alternate*/) {}
    // Drops the clicks taken so far.
    virtual void cancel() {}
    // The guides of the clicks so far, in design pixels (one unit a pixel).
    virtual void paintOverlay(QPainter &) const {}

protected:
    PointerTools &pointer_;
};

// The pointer on the design: press, move and release with the current tool,
// the buttons and the modifiers, shared by the canvas and the batch edit.
// It owns one tool of each kind; the current one takes the events after the
// pointer's own part. Pointer state (the anchor, the tools' clicks) lives
// here and in the tools, never in the document.
class PointerTools {
public:
    PointerTools(SealDocument &doc, ToolHost &host);
    ~PointerTools();

    ToolKind tool() const { return current_->kind(); }
    // Makes a tool current; the old and the new one start afresh (not when a
    // lifted selection makes a transform tool current: its outline stays).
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
    // Drops the anchor and every tool's clicks (entering transform mode, a new design).
    void dropAnchors();

    // The current tool's guides, in design pixels.
    void paintOverlay(QPainter &painter) const { current_->paintOverlay(painter); }

    // The last point of a drag or stroke, or a two-click tool's first click; x < 1: none.
    QPoint anchor() const { return anchor_; }
    void setAnchor(QPoint at) { anchor_ = at; }
    QPoint firstVertex() const;

    SealDocument &document() { return doc_; }
    ToolHost &host() { return host_; }
    Tool &current() { return *current_; }

    // What the tools share: a stroke of the pen's width, its end, and lines of the
    // document's overlay (the outline a selection reads).
    void drawStroke(QPoint from, QPoint to, bool erase);
    void endStroke();
    void overlayLine(QPointF from, QPointF to, QRgb colour);
    void clearOverlay();

private:
    SealDocument &doc_;
    ToolHost &host_;
    std::array<std::unique_ptr<Tool>, kToolKindCount> tools_;
    Tool *current_ = nullptr;
    QPoint anchor_{-1, -1};
};

} // namespace hanko
