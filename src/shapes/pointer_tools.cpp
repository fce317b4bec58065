/*
 * Turns presses, moves and releases of the pointer into strokes, pans, fills, lines and
 * selections. PointerTools owns one Tool per kind and decides from buttons and keys what a drag
 * does; a release carries out the current tool's ending and then, except after a fill, counts as a
 * click. The tools share one anchor, the cell the next step is measured from, which counts as set
 * while its x is above 0. Strokes are painted into the design's bitmap, and endStroke has to
 * follow so that the design reads it back.
 */
#include "shapes/pointer_tools.h"

#include <QPainter>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "shapes/raster_common.h"
#include "shapes/tool_actions.h"

namespace hanko {

namespace {
constexpr QRgb kGuide = 0xFFFFFFFFu;

bool ctrlHeld(const PointerValue &p) { return p.modifiers & Qt::ControlModifier; }
bool shiftHeld(const PointerValue &p) { return p.modifiers & Qt::ShiftModifier; }
bool altHeld(const PointerValue &p) { return p.modifiers & Qt::AltModifier; }

// Shift's axis lock: the longer displacement wins, a tie is vertical.
void lockToAxis(QPoint from, QPoint &to)
{
    // One coordinate of the end changes and the longer displacement is kept: from (10, 10), a
    // point at (13, 40) becomes (10, 40).
    if (std::abs(to.y() - from.y()) >= std::abs(to.x() - from.x()))
        to.setX(from.x());
    else
        to.setY(from.y());
}

// One pixel wide, through pixel centres when given them, never blended.
void guideLine(QPainter &painter, QPointF from, QPointF to, QRgb colour)
{
    // Blended edge pixels would put further colours into the overlay, which the outline selection
    // reads.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgba(colour), 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

// The mark of a first click: a small cross on the cell.
void plusMark(QPainter &painter, QPoint at)
{
    guideLine(painter, QPointF(at.x() + 0.5, at.y() - 4), QPointF(at.x() + 0.5, at.y() + 5), kGuide);
    guideLine(painter, QPointF(at.x() - 4, at.y() + 0.5), QPointF(at.x() + 5, at.y() + 0.5), kGuide);
}

// The straight line's first point: a cross through the whole design.
void crosshairMark(QPainter &painter, QPoint at, int side)
{
    guideLine(painter, QPointF(at.x() + 0.5, 0), QPointF(at.x() + 0.5, side), kGuide);
    guideLine(painter, QPointF(0, at.y() + 0.5), QPointF(side, at.y() + 0.5), kGuide);
}

QPointF cellCentre(QPoint cell) { return QPointF(cell.x() + 0.5, cell.y() + 0.5); }
} // namespace

// "スクロール": a drag pans; with Shift or Ctrl it strokes as the pen does.
class ScrollTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::Scroll; }
    void press(const PointerValue &p) override
    {
        if (p.cell.x() > 0)
            pointer_.setAnchor(p.cell);
    }
    bool panWhenDragged() const override { return true; }
    Ending ending(const PointerValue &p) const override
    {
        // PointerTools::move strokes under the same two keys, so the release has to finish that
        // stroke instead of panning once more.
        return shiftHeld(p) || ctrlHeld(p) ? Ending::Stroke : Ending::Drag;
    }
};

// "ペン": the left button draws, the right one (or Ctrl) erases; Shift pans.
class PenTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::Pen; }
    void reset() override { pointer_.clearOverlay(); }
    void press(const PointerValue &p) override
    {
        // Without Shift the old anchor goes, so the first move just records its cell and the
        // second draws: no line joins this stroke to the last one. With Shift the anchor is the
        // point the pan is measured from.
        if (!shiftHeld(p))
            pointer_.dropAnchors();
        else if (p.cell.x() > 0)
            pointer_.setAnchor(p.cell);
    }
    bool strokeWhenDragged() const override { return true; }
    Ending ending(const PointerValue &) const override { return Ending::Stroke; }
};

// "塗り": a click flips the region under it; then the pen is current again.
class FillTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::Fill; }
    Ending ending(const PointerValue &) const override { return Ending::Fill; }
};

// The tools of two clicks, whose first click shows a mark until the second.
class TwoClickTool : public Tool {
public:
    using Tool::Tool;
    void cancel() override { first_.reset(); }
    void click(const PointerValue &p, bool alternate) override
    {
        if (pointer_.anchor().x() < 1) {
            pointer_.setAnchor(p.cell);
            first_ = p.cell;
            pointer_.host().repaint();
            return;
        }
        // Reset before the second click acts, so that the repaint it asks for no longer shows the
        // mark.
        first_.reset();
        secondClick(pointer_.anchor(), p, alternate);
    }
    void paintOverlay(QPainter &painter) const override
    {
        if (first_)
            paintFirstClick(painter, *first_);
    }

protected:
    virtual void secondClick(QPoint first, const PointerValue &second, bool alternate) = 0;
    virtual void paintFirstClick(QPainter &painter, QPoint at) const { plusMark(painter, at); }

private:
    std::optional<QPoint> first_;
};

// "直線": the first click takes the start, the second draws to it, snapped to an
// axis within 9 pixels, locked to one by Shift; the alternate click erases.
class LineTool : public TwoClickTool {
public:
    using TwoClickTool::TwoClickTool;
    ToolKind kind() const override { return ToolKind::Line; }
    void reset() override
    {
        pointer_.dropAnchors();
        pointer_.clearOverlay();
    }

protected:
    void secondClick(QPoint from, const PointerValue &p, bool alternate) override
    {
        pointer_.clearOverlay();
        QPoint to = p.cell;
        const bool erase = alternate || ctrlHeld(p);
        if (shiftHeld(p))
            lockToAxis(from, to);
        // Runs after Shift's lock and on each axis by itself: from (100, 50), a click at (109,
        // 200) ends at (100, 200), while one at (110, 200) stays slanted.
        if (std::abs(to.x() - from.x()) < 10)
            to.setX(from.x());
        if (std::abs(to.y() - from.y()) < 10)
            to.setY(from.y());
        pointer_.drawStroke(from, to, erase);
        pointer_.endStroke();
        pointer_.setAnchor({-1, -1});
    }
    void paintFirstClick(QPainter &painter, QPoint at) const override
    {
        crosshairMark(painter, at, pointer_.document().design.bitmap.width());
    }
};

// "選択": clicks draw an outline; the alternate click, or one near the first
// vertex, closes it and lifts what it encloses. Ctrl-click on a stroke selects
// that stroke instead.
class PolygonSelectTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::PolygonSelect; }
    void reset() override
    {
        pointer_.dropAnchors();
        pointer_.ctrlLock = false;
    }
    void cancel() override
    {
        vertices_.clear();
        segments_.clear();
    }
    QPoint firstVertex() const { return vertices_.isEmpty() ? QPoint(-1, -1) : vertices_.first(); }

    void click(const PointerValue &p, bool alternate) override
    {
        SealDocument &doc = pointer_.document();
        // In this mode a click adds no vertex; off a stroke it is ignored. The bounds come first
        // because the cell indexes the strokes plane, which may be smaller than the bitmap.
        if (ctrlHeld(p) || pointer_.ctrlLock) {
            const QPoint c = p.cell;
            if (c.x() >= 0 && c.y() >= 0 && c.x() < doc.design.bitmap.width() && c.y() < doc.design.bitmap.height() &&
                c.x() < kPlaneSide && c.y() < kPlaneSide && doc.design.strokes.at(c.x(), c.y()) == 1) {
                // Switching resets this tool, which drops the outline and releases ctrlLock;
                // current() is the point tool from here on.
                pointer_.setTool(ToolKind::PointSelect);
                pointer_.host().toolChanged(ToolKind::PointSelect);
                // The same click selects the stroke.
                pointer_.current().click(p, alternate);
            }
            return;
        }
        const QPoint first = firstVertex();
        // Worked out before the click joins the vertices, or the first click would be near itself.
        // First vertex (100, 80) and click (106, 85) differ by 6 and 5, both under 10, so the
        // outline closes.
        const bool nearFirst = first.x() > 0 && std::abs(first.x() - p.cell.x()) < 10 &&
                               std::abs(first.y() - p.cell.y()) < 10;
        QPoint at = p.cell;
        const QPoint from = pointer_.anchor();
        if (from.x() > 0) {
            if (shiftHeld(p))
                lockToAxis(from, at);
            segments_.push_back({from, at});
        }
        // The locked point, not the raw click, becomes anchor and vertex, so the next segment
        // starts where this one ends.
        pointer_.setAnchor(at);
        vertices_ << at;
        pointer_.host().repaint();
        if (alternate || nearFirst)
            close();
    }

    void paintOverlay(QPainter &painter) const override
    {
        if (segments_.empty()) {
            if (!vertices_.isEmpty())
                plusMark(painter, vertices_.first());
            return;
        }
        for (const auto &[from, to] : segments_)
            guideLine(painter, cellCentre(from), cellCentre(to), kOverlaySelected);
    }

private:
    // The outline goes to the document's overlay, where the selection reads it.
    void close()
    {
        pointer_.clearOverlay();
        // Redrawn into the emptied overlay; the edge from the last vertex back to the first
        // follows in kStroke, so that the outline has no gap.
        for (const auto &[from, to] : segments_)
            pointer_.overlayLine(cellCentre(from), cellCentre(to), kGuide);
        pointer_.overlayLine(cellCentre(vertices_.last()), cellCentre(vertices_.first()), kStroke);
        const QPolygon outline = vertices_;
        closeOutlineSelection(pointer_.document(), outline);
        // Comes after the outline is used, since dropAnchors empties vertices_ and segments_
        // through cancel.
        pointer_.dropAnchors();
        pointer_.host().selectionLifted();
        pointer_.host().repaint();
    }

    QPolygon vertices_;                          // as clicked, after Shift's lock
    std::vector<std::pair<QPoint, QPoint>> segments_; // as drawn: from the anchor to each click
};

// "選択3": the rectangle between two clicks is lifted.
class RectangleSelectTool : public TwoClickTool {
public:
    using TwoClickTool::TwoClickTool;
    ToolKind kind() const override { return ToolKind::RectangleSelect; }
    void reset() override { pointer_.dropAnchors(); }

protected:
    void secondClick(QPoint first, const PointerValue &p, bool) override
    {
        rectangleSelection(pointer_.document(), first.x(), first.y(), p.cell.x(), p.cell.y());
        pointer_.dropAnchors();
        pointer_.host().selectionLifted();
        pointer_.host().repaint();
    }
};

// "角丸" / "直角": the corner between two clicks is rounded or squared.
class CornerTool : public TwoClickTool {
public:
    CornerTool(PointerTools &pointer, CornerShape shape) : TwoClickTool(pointer), shape_(shape) {}
    ToolKind kind() const override
    {
        return shape_ == CornerShape::Round ? ToolKind::RoundCorner : ToolKind::SquareCorner;
    }
    void reset() override
    {
        pointer_.setAnchor({-1, -1});
        cancel();
    }

protected:
    void secondClick(QPoint first, const PointerValue &p, bool) override
    {
        cornerRelease(pointer_.document(), shape_, first.x(), first.y(), p.cell.x(), p.cell.y());
        pointer_.setAnchor({-1, -1});
        pointer_.host().repaint();
        pointer_.host().designEdited();
    }

private:
    CornerShape shape_;
};

// "点で選択": the connected stroke under the click is lifted.
class PointSelectTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::PointSelect; }
    void click(const PointerValue &p, bool) override
    {
        if (pointSelection(pointer_.document(), p.cell.x(), p.cell.y())) {
            pointer_.host().selectionLifted();
            pointer_.host().repaint();
        }
    }
};

// "移動" in transform mode: a drag adds to the lifted selection's offset.
class MoveTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::Move; }
    // Forgets the last drag's cell, so that taking hold of the selection elsewhere does not make
    // it jump.
    void press(const PointerValue &) override { pointer_.setAnchor({-1, -1}); }
    void drag(const PointerValue &p, bool draw) override
    {
        if (!draw)
            return;
        const QPoint from = pointer_.anchor();
        // Adds the step since the previous move: cells 50, 53 and 60 add nothing, 3 and 7, ten in
        // all.
        if (from.x() > 0) {
            pointer_.document().transform.offsetX += p.cell.x() - from.x();
            pointer_.document().transform.offsetY += p.cell.y() - from.y();
        }
        pointer_.setAnchor(p.cell);
    }
};

// The other transform choices: their panel's arrows do the work.
class OtherTransformTool : public Tool {
public:
    using Tool::Tool;
    ToolKind kind() const override { return ToolKind::OtherTransform; }
};

PointerTools::PointerTools(SealDocument &doc, ToolHost &host) : doc_(doc), host_(host)
{
    auto put = [this](std::unique_ptr<Tool> tool) {
        // The slot is the tool's own kind. Every slot has to be filled, as setTool and dropAnchors
        // use them without a null check.
        const int index = int(tool->kind());
        tools_[index] = std::move(tool);
    };
    put(std::make_unique<ScrollTool>(*this));
    put(std::make_unique<PenTool>(*this));
    put(std::make_unique<FillTool>(*this));
    put(std::make_unique<LineTool>(*this));
    put(std::make_unique<PolygonSelectTool>(*this));
    put(std::make_unique<RectangleSelectTool>(*this));
    put(std::make_unique<PointSelectTool>(*this));
    put(std::make_unique<CornerTool>(*this, CornerShape::Round));
    put(std::make_unique<CornerTool>(*this, CornerShape::Square));
    put(std::make_unique<MoveTool>(*this));
    put(std::make_unique<OtherTransformTool>(*this));
    // Set directly, because setTool would reset the previous tool and there is none yet.
    current_ = tools_[int(ToolKind::Pen)].get();
}

PointerTools::~PointerTools() = default;

QPoint PointerTools::firstVertex() const
{
    return static_cast<const PolygonSelectTool &>(*tools_[int(ToolKind::PolygonSelect)]).firstVertex();
}

void PointerTools::dropAnchors()
{
    anchor_ = {-1, -1};
    // Each tool, not just the current one. A cancel must not call dropAnchors itself, or the two
    // would recurse.
    for (const auto &tool : tools_)
        tool->cancel();
}

void PointerTools::clearOverlay() { raster::blankOverlay(doc_.selection, doc_.design); }

void PointerTools::setTool(ToolKind kind)
{
    Tool *chosen = tools_[int(kind)].get();
    // Choosing the current tool again resets nothing, so a half-finished line or outline stays.
    if (chosen == current_)
        return;
    Tool *old = current_;
    current_ = chosen;
    // Entering a transform skips the old tool's reset: the pen's and the line's blank the overlay,
    // which holds the floating selection.
    if (kind != ToolKind::Move && kind != ToolKind::OtherTransform)
        old->reset();
    chosen->reset();
}

void PointerTools::press(const PointerValue &p)
{
    if ((p.buttons & Qt::MiddleButton) && p.cell.x() > 0)
        anchor_ = p.cell;
    // Runs after the middle button's anchor is set, so the tool has the last word: the pen without
    // Shift drops it again.
    current_->press(p);
}

void PointerTools::move(const PointerValue &p)
{
    bool draw = false, erase = false, pan = false;
    if (p.buttons & Qt::LeftButton) {
        draw = true;
        if (ctrlHeld(p) || ctrlLock) {
            erase = true;
            draw = false;
        }
        if (current_->panWhenDragged()) {
            pan = true;
            draw = false;
        }
    }
    if (p.buttons & Qt::RightButton)
        erase = true;
    // The middle button pans with whatever tool is current and overrides the other two buttons.
    if (p.buttons & Qt::MiddleButton) {
        pan = true;
        draw = erase = false;
    }
    bool stroke = false;
    // Shift or Ctrl turns a pan into a stroke. With both held both flags are set, and the erasing
    // line goes over the drawn one below.
    if (pan) {
        if (shiftHeld(p)) {
            stroke = true;
            pan = false;
            draw = true;
        }
        if (ctrlHeld(p)) {
            stroke = true;
            pan = false;
            erase = true;
        }
    }
    // For a stroking tool Shift works the other way and turns drawing into a pan; erasing goes on.
    if (current_->strokeWhenDragged()) {
        stroke = true;
        if (draw && shiftHeld(p)) {
            stroke = false;
            pan = true;
            draw = false;
        }
    }
    // A plain pan leaves anchor_ alone, so each call measures from the cell where the drag began.
    if (pan && anchor_.x() > 0)
        host_.panBy(anchor_, p.cell);
    if (stroke) {
        if (draw && anchor_.x() > 0) {
            drawStroke(anchor_, p.cell, false);
            host_.repaint();
        }
        if (erase && anchor_.x() > 0) {
            drawStroke(anchor_, p.cell, true);
            host_.repaint();
        }
        // Moves on even when nothing was drawn, so that the next move has a start and the segments
        // join end to end.
        anchor_ = p.cell;
    }
    current_->drag(p, draw);
}

void PointerTools::drawStroke(QPoint from, QPoint to, bool erase)
{
    // The index counts from 0, so 0 is a one-pixel pen. On a vertical line at x = 10, width 3
    // spans 9 to 12, which is columns 9, 10 and 11, and width 2 fills columns 9 and 10. Without
    // the half-pixel shift, antialiasing would blend both edges of an odd width.
    const int width = penWidthIndex + 1;
    // Odd widths run through pixel centres, even ones between pixel corners.
    const double shift = width % 2 == 1 ? 0.5 : 0.0;
    QPainter painter(&doc_.design.bitmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor::fromRgba(erase ? kEmpty : kStroke), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(from.x() + shift, from.y() + shift), QPointF(to.x() + shift, to.y() + shift));
}

void PointerTools::endStroke()
{
    // Done once when the stroke ends, not for each segment of a drag; the host hears of the edit
    // after the design has read its bitmap.
    doc_.design.readBitmap();
    host_.repaint();
    host_.designEdited();
}

void PointerTools::overlayLine(QPointF from, QPointF to, QRgb colour)
{
    raster::sizeOverlay(doc_.selection, doc_.design);
    QPainter painter(&doc_.selection.overlay);
    guideLine(painter, from, to, colour);
}

void PointerTools::release(const PointerValue &p)
{
    const bool alternate = ctrlHeld(p) || ctrlLock || p.button == Qt::RightButton;
    const Tool::Ending ending = altHeld(p) ? Tool::Ending::Fill : current_->ending(p);
    switch (ending) {
    case Tool::Ending::Drag:
        if (anchor_.x() > 0)
            host_.panBy(anchor_, p.cell);
        break;
    case Tool::Ending::Stroke:
        endStroke();
        dropAnchors();
        break;
    case Tool::Ending::Fill:
        fillRelease(doc_, p.cell.x(), p.cell.y());
        setTool(ToolKind::Pen);
        host_.toolChanged(ToolKind::Pen);
        // setTool returns early when the pen is already current, as in an Alt click with the pen,
        // so anchors and overlay are cleared here in any case.
        dropAnchors();
        clearOverlay();
        host_.repaint();
        host_.designEdited();
        // The release is used up by the fill, so no click reaches the tool.
        return;
    case Tool::Ending::None:
        break;
    }
    current_->click(p, alternate);
}

} // namespace hanko
