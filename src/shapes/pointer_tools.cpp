#include "shapes/pointer_tools.h"

#include <QPainter>
#include <cstdlib>

#include "shapes/raster_common.h"
#include "shapes/tool_actions.h"

namespace hanko {

namespace {
constexpr QRgb kGuide = 0xFFFFFFFFu;
constexpr QRgb kGuideInPreview = 0xFF222222u;

bool ctrlHeld(const PointerValue &p) { return p.modifiers & Qt::ControlModifier; }
bool shiftHeld(const PointerValue &p) { return p.modifiers & Qt::ShiftModifier; }
bool altHeld(const PointerValue &p) { return p.modifiers & Qt::AltModifier; }

// Shift's axis lock: the longer displacement wins, a tie is vertical.
void lockToAxis(int preX, int preY, int &x, int &y)
{
    if (std::abs(y - preY) >= std::abs(x - preX))
        x = preX;
    else
        y = preY;
}
} // namespace

PointerTools::PointerTools(SealDocument &doc, ToolHost &host) : doc_(doc), host_(host) {}

PointerTools::~PointerTools() = default;

void PointerTools::dropAnchors()
{
    preX_ = preY_ = x00_ = y00_ = -1;
    polygon_.clear();
}

void PointerTools::clearOverlay() { raster::blankOverlay(doc_); }

void PointerTools::toolChangeHandler(ToolKind tool)
{
    switch (tool) {
    case ToolKind::Pen:
        clearOverlay();
        break;
    case ToolKind::Line:
        dropAnchors();
        clearOverlay();
        break;
    case ToolKind::PolygonSelect:
        dropAnchors();
        ctrlLock = false;
        break;
    case ToolKind::RectangleSelect:
        dropAnchors();
        break;
    case ToolKind::RoundCorner:
    case ToolKind::SquareCorner:
        preX_ = preY_ = -1;
        break;
    default:
        break;
    }
}

void PointerTools::setTool(ToolKind tool)
{
    if (tool == tool_)
        return;
    // Both the button losing the check and the one gaining it react, except
    // when a selection has just been lifted: its overlay must stay.
    const ToolKind old = tool_;
    tool_ = tool;
    if (tool != ToolKind::Move && tool != ToolKind::OtherTransform)
        toolChangeHandler(old);
    toolChangeHandler(tool);
}

void PointerTools::press(const PointerValue &p)
{
    x1_ = p.cell.x();
    y1_ = p.cell.y();
    if ((p.buttons & Qt::MiddleButton) && x1_ > 0) {
        preX_ = x1_;
        preY_ = y1_;
    }
    if (tool_ == ToolKind::Scroll && x1_ > 0) {
        preX_ = x1_;
        preY_ = y1_;
    }
    if (tool_ == ToolKind::Move)
        preX_ = preY_ = -1;
    if (tool_ == ToolKind::Pen) {
        if (!shiftHeld(p)) {
            dropAnchors();
        } else if (x1_ > 0) {
            preX_ = x1_;
            preY_ = y1_;
        }
    }
}

void PointerTools::move(const PointerValue &p)
{
    x1_ = p.cell.x();
    y1_ = p.cell.y();
    bool draw = false, erase = false, pan = false;
    if (p.buttons & Qt::LeftButton) {
        draw = true;
        if (ctrlHeld(p) || ctrlLock) {
            erase = true;
            draw = false;
        }
        if (tool_ == ToolKind::Scroll) {
            pan = true;
            draw = false;
        }
    }
    if (p.buttons & Qt::RightButton)
        erase = true;
    if (p.buttons & Qt::MiddleButton) {
        pan = true;
        draw = erase = false;
    }
    bool stroke = false;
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
    if (tool_ == ToolKind::Pen) {
        stroke = true;
        if (draw && shiftHeld(p)) {
            stroke = false;
            pan = true;
            draw = false;
        }
    }
    if (pan && preX_ > 0)
        host_.panBy({preX_, preY_}, {x1_, y1_});
    if (stroke) {
        if (draw && preX_ > 0) {
            drawStroke({preX_, preY_}, {x1_, y1_}, false);
            host_.repaint();
        }
        if (erase && preX_ > 0) {
            drawStroke({preX_, preY_}, {x1_, y1_}, true);
            host_.repaint();
        }
        preX_ = x1_;
        preY_ = y1_;
    }
    if (tool_ == ToolKind::Move && draw) {
        if (preX_ > 0) {
            doc_.transform.offsetX += x1_ - preX_;
            doc_.transform.offsetY += y1_ - preY_;
        }
        preX_ = x1_;
        preY_ = y1_;
    }
}

void PointerTools::drawStroke(QPoint from, QPoint to, bool erase)
{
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
    doc_.design.readBitmap();
    host_.repaint();
    host_.designEdited();
}

void PointerTools::overlayLine(QPointF from, QPointF to, QRgb colour)
{
    raster::sizeOverlay(doc_);
    QPainter painter(&doc_.selection.overlay);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor::fromRgba(colour), 1, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(from, to);
}

void PointerTools::plusMark(QPoint at)
{
    overlayLine(QPointF(at.x() + 0.5, at.y() - 4), QPointF(at.x() + 0.5, at.y() + 5), kGuide);
    overlayLine(QPointF(at.x() - 4, at.y() + 0.5), QPointF(at.x() + 5, at.y() + 0.5), kGuide);
}

void PointerTools::crosshairMark(QPoint at)
{
    const int side = doc_.design.bitmap.width();
    overlayLine(QPointF(at.x() + 0.5, 0), QPointF(at.x() + 0.5, side), kGuide);
    overlayLine(QPointF(0, at.y() + 0.5), QPointF(side, at.y() + 0.5), kGuide);
}

void PointerTools::release(const PointerValue &p)
{
    x1_ = p.cell.x();
    y1_ = p.cell.y();
    const bool alternate = ctrlHeld(p) || ctrlLock || p.button == Qt::RightButton ||
                           (x00_ > 0 && std::abs(x00_ - x1_) < 10 && std::abs(y00_ - y1_) < 10);
    enum class Mode { None, Drag, Pen, Fill } mode = Mode::None;
    if (tool_ == ToolKind::Scroll)
        mode = shiftHeld(p) || ctrlHeld(p) ? Mode::Pen : Mode::Drag;
    if (tool_ == ToolKind::Pen)
        mode = Mode::Pen;
    if (tool_ == ToolKind::Fill || altHeld(p))
        mode = Mode::Fill;

    switch (mode) {
    case Mode::Drag:
        if (preX_ > 0)
            host_.panBy({preX_, preY_}, {x1_, y1_});
        break;
    case Mode::Pen:
        endStroke();
        dropAnchors();
        break;
    case Mode::Fill:
        fillRelease(doc_, x1_, y1_);
        setTool(ToolKind::Pen);
        host_.toolChanged(ToolKind::Pen);
        dropAnchors();
        clearOverlay();
        host_.repaint();
        host_.designEdited();
        break;
    case Mode::None:
        break;
    }

    if (tool_ == ToolKind::Line)
        lineRelease(p, alternate);
    if (tool_ == ToolKind::PolygonSelect)
        polygonRelease(p, alternate);
    if (tool_ == ToolKind::PointSelect && pointSelection(doc_, x1_, y1_)) {
        host_.selectionLifted();
        host_.repaint();
    }
    if (tool_ == ToolKind::RectangleSelect)
        rectangleRelease();
    if (tool_ == ToolKind::RoundCorner || tool_ == ToolKind::SquareCorner)
        cornerRelease(tool_ == ToolKind::RoundCorner);
}

void PointerTools::lineRelease(const PointerValue &p, bool alternate)
{
    if (preX_ < 1) {
        preX_ = x1_;
        preY_ = y1_;
        crosshairMark({preX_, preY_});
        host_.repaint();
        return;
    }
    clearOverlay();
    const bool erase = alternate || ctrlHeld(p);
    if (shiftHeld(p))
        lockToAxis(preX_, preY_, x1_, y1_);
    if (std::abs(x1_ - preX_) < 10)
        x1_ = preX_;
    if (std::abs(y1_ - preY_) < 10)
        y1_ = preY_;
    drawStroke({preX_, preY_}, {x1_, y1_}, erase);
    endStroke();
    preX_ = preY_ = -1;
}

void PointerTools::polygonRelease(const PointerValue &p, bool alternate)
{
    if (ctrlHeld(p) || ctrlLock) {
        if (x1_ >= 0 && y1_ >= 0 && x1_ < doc_.design.bitmap.width() && y1_ < doc_.design.bitmap.height() &&
            x1_ < kPlaneSide && y1_ < kPlaneSide && doc_.design.strokes.at(x1_, y1_) == 1) {
            setTool(ToolKind::PointSelect);
            host_.toolChanged(ToolKind::PointSelect);
        }
        return;
    }
    if (preX_ > 0) {
        if (x00_ == preX_ && y00_ == preY_)
            clearOverlay();
        if (shiftHeld(p))
            lockToAxis(preX_, preY_, x1_, y1_);
        overlayLine(QPointF(preX_ + 0.5, preY_ + 0.5), QPointF(x1_ + 0.5, y1_ + 0.5),
                    previewShown ? kGuideInPreview : kGuide);
        host_.repaint();
        doc_.selection.readOverlay();
    }
    preX_ = x1_;
    preY_ = y1_;
    polygon_ << QPoint(x1_, y1_);
    if (x00_ < 0) {
        x00_ = preX_;
        y00_ = preY_;
        plusMark({x00_, y00_});
        host_.repaint();
    }
    if (alternate) {
        overlayLine(QPointF(preX_ + 0.5, preY_ + 0.5), QPointF(x00_ + 0.5, y00_ + 0.5), kStroke);
        closeOutlineSelection(doc_, polygon_);
        dropAnchors();
        host_.selectionLifted();
        host_.repaint();
    }
}

void PointerTools::rectangleRelease()
{
    if (preX_ < 1) {
        preX_ = x1_;
        preY_ = y1_;
        plusMark({preX_, preY_});
        host_.repaint();
        return;
    }
    rectangleSelection(doc_, preX_, preY_, x1_, y1_);
    dropAnchors();
    host_.selectionLifted();
    host_.repaint();
}

void PointerTools::cornerRelease(bool round)
{
    if (preX_ < 1) {
        preX_ = x1_;
        preY_ = y1_;
        plusMark({preX_, preY_});
        host_.repaint();
        return;
    }
    hanko::cornerRelease(doc_, round ? CornerShape::Round : CornerShape::Square, preX_, preY_, x1_, y1_);
    preX_ = preY_ = -1;
    host_.repaint();
    host_.designEdited();
}

} // namespace hanko
