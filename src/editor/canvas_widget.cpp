/*
 * Draws the design or its impression with the selection overlay, and turns mouse events into
 * signals that carry a document pixel. The painter applies pos_ and scale_ and toPixel() undoes
 * them, so a change to one mapping must be matched in the other. The setters only store a value
 * and request a repaint.
 */
#include "editor/canvas_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "document/rounding.h"

namespace hanko::ui {

CanvasWidget::CanvasWidget(SealDocument &doc, QWidget *parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("PaintBox1"));
    // Moves are then reported with no button held as well.
    setMouseTracking(true);
    // The design may cover only part of the widget, so Qt must still clear the background around
    // it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CanvasWidget::setScale(double s)
{
    scale_ = s;
    update();
}

void CanvasWidget::setPosition(QPointF p)
{
    pos_ = p;
    update();
}

QPoint CanvasWidget::toPixel(QPointF viewportPos) const
{
    // With pos_ 10 and scale 2, viewport x 15 gives 2.5 and so pixel 2, while 17 gives 3.5 and so
    // 4. The result is not clamped and may lie outside the design.
    const QPointF u = (viewportPos - pos_) / scale_;
    return QPoint(roundToInt(u.x()), roundToInt(u.y()));
}

void CanvasWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Translating before scaling keeps pos_ in viewport units.
    p.translate(pos_);
    p.scale(scale_, scale_);
    const QRectF rect(0, 0, doc_.design.bitmap.width(), doc_.design.bitmap.height());
    if (previewShown() && renderPreview) {
        const QImage impression = renderPreview();
        p.drawImage(rect, impression, QRectF(impression.rect()));
        if (transformPanelHidden()) {
            p.drawImage(rect, doc_.selection.overlay, QRectF(doc_.selection.overlay.rect()));
            if (paintToolGuides)
                paintToolGuides(p);
        }
    } else {
        p.drawImage(rect, doc_.design.bitmap, QRectF(doc_.design.bitmap.rect()));
        // Stays in force for the guides below, until the mark sets it back to 1.
        p.setOpacity(0.5);
        p.drawImage(rect, doc_.selection.overlay, QRectF(doc_.selection.overlay.rect()));
        if (paintToolGuides)
            paintToolGuides(p);
    }
    if (!mark_.isEmpty()) {
        // Wide enough to see at any zoom, in a colour the design never has.
        p.setOpacity(1);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The painter's scale multiplies the pen: at scale 4 it is 0.625 units, again 2.5 on
        // screen.
        const double w = 2.5 / scale_;
        p.setPen(QPen(QColor(255, 140, 0), w));
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(mark_).adjusted(-4, -4, 5, 5);
        p.drawRect(box);
        p.drawEllipse(QPointF(markAt_) + QPointF(0.5, 0.5), 6.0, 6.0);
    }
}

void CanvasWidget::setMark(QRect area, QPoint at)
{
    mark_ = area;
    markAt_ = at;
    update();
}

PointerValue CanvasWidget::pointerOf(const QMouseEvent *e) const
{
    return PointerValue{toPixel(e->position()), e->buttons(), e->button(), e->modifiers()};
}

void CanvasWidget::mousePressEvent(QMouseEvent *e) { emit pressed(pointerOf(e)); }
void CanvasWidget::mouseMoveEvent(QMouseEvent *e) { emit moved(pointerOf(e)); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent *e) { emit released(pointerOf(e)); }

} // namespace hanko::ui
