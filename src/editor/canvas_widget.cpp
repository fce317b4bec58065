#include "editor/canvas_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "document/rounding.h"

namespace hanko::ui {

CanvasWidget::CanvasWidget(SealDocument &doc, QWidget *parent) : QWidget(parent), doc_(doc)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setMouseTracking(true);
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
    const QPointF u = (viewportPos - pos_) / scale_;
    return QPoint(roundToInt(u.x()), roundToInt(u.y()));
}

void CanvasWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.translate(pos_);
    p.scale(scale_, scale_);
    const QRectF rect(0, 0, doc_.design.bitmap.width(), doc_.design.bitmap.height());
    if (previewShown() && renderPreview) {
        const QImage impression = renderPreview();
        p.drawImage(rect, impression, QRectF(impression.rect()));
        if (transformPanelHidden())
            p.drawImage(rect, doc_.selection.overlay, QRectF(doc_.selection.overlay.rect()));
    } else {
        p.drawImage(rect, doc_.design.bitmap, QRectF(doc_.design.bitmap.rect()));
        p.setOpacity(0.5);
        p.drawImage(rect, doc_.selection.overlay, QRectF(doc_.selection.overlay.rect()));
    }
}

void CanvasWidget::mousePressEvent(QMouseEvent *e) { emit pressed(toPixel(e->position()), e); }
void CanvasWidget::mouseMoveEvent(QMouseEvent *e) { emit moved(toPixel(e->position()), e); }
void CanvasWidget::mouseReleaseEvent(QMouseEvent *e) { emit released(toPixel(e->position()), e); }

} // namespace hanko::ui
