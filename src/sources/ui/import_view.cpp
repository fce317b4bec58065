/*
 * Draws a picture at a placement that mouse, wheel and touch input change, with a circle mask over
 * it while positioning. The placement in view_ is shared by all of these: dragging shifts it,
 * wheel and pinch go through the zoom functions, and a resize rescales it with the circle.
 * Painting only reads it, so a change to it is followed by update(). The caller reads the same
 * placement to cut the picture out.
 */
#include "sources/ui/import_view.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QWheelEvent>

#include "document/rounding.h"

namespace hanko::ui {

namespace {
QPoint rounded(QPointF p) { return QPoint(roundToInt(p.x()), roundToInt(p.y())); }
} // namespace

ImportView::ImportView(QWidget *parent) : QWidget(parent)
{
    // Without this attribute Qt does not deliver touch events to event().
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setCursor(Qt::OpenHandCursor);
}

void ImportView::setPicture(const QImage &picture)
{
    picture_ = picture;
    // displayImage tells an outdated copy only by its size, so the copy must be dropped whenever
    // the picture changes.
    display_ = QImage();
    update();
}

void ImportView::setPlacement(const PictureView &view)
{
    view_ = view;
    update();
}

void ImportView::fitCover() { setPlacement(coverFit(picture_.size(), size())); }

void ImportView::showOverCircle() { setPlacement(resultView(size())); }

void ImportView::setMaskShown(bool shown)
{
    maskShown_ = shown;
    update();
}

void ImportView::zoom(int direction)
{
    zoomStep(view_, picture_.size(), direction);
    update();
}

// A large photo is drawn from a copy scaled once to the displayed size, so
// that dragging stays smooth; zooming makes a new copy.
const QImage &ImportView::displayImage()
{
    const QSize shown(roundToInt(view_.sizex), roundToInt(view_.sizey));
    // Both sides must be more than twice the shown size: 4000 x 3000 shown at 600 x 450 uses a
    // copy, 1000 x 750 does not.
    const bool muchLarger = picture_.width() > 2 * shown.width() && picture_.height() > 2 * shown.height();
    if (!muchLarger || shown.isEmpty())
        return picture_;
    if (display_.size() != shown)
        display_ = picture_.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return display_;
}

void ImportView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!picture_.isNull()) {
        const int left = roundToInt(view_.posx), top = roundToInt(view_.posy);
        // The edges are rounded, not the size, just as cutoutRect does it; the - 1 is for QRect's
        // inclusive corner.
        const QRect target(QPoint(left, top),
                           QPoint(roundToInt(view_.posx + view_.sizex) - 1, roundToInt(view_.posy + view_.sizey) - 1));
        // The picture is drawn smoothly while placed; the two-colour result
        // shows its cells as they are.
        p.setRenderHint(QPainter::SmoothPixmapTransform, maskShown_);
        const QImage &img = maskShown_ ? displayImage() : picture_;
        p.drawImage(target, img, img.rect());
    }
    if (maskShown_ && !mask_.isNull())
        p.drawImage(rect(), mask_, mask_.rect());
}

void ImportView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize before = e->oldSize(), after = e->size();
    // The picture keeps its place against the circle, whatever the window's size.
    if (before.width() > 0 && before.height() > 0 && after.width() > 0 && after.height() > 0) {
        const CircleSquare a = circleSquare(before), b = circleSquare(after);
        const double k = b.D / a.D;
        // Distances from the circle's square scale with its side. From 640 x 480 to 1280 x 960, k
        // is 2 and ox goes from 80 to 160, so posx 100 becomes 160 + 20 * 2 = 200.
        view_ = {b.ox + (view_.posx - a.ox) * k, b.oy + (view_.posy - a.oy) * k, view_.sizex * k, view_.sizey * k};
    }
    mask_ = maskimage(after);
}

void ImportView::mousePressEvent(QMouseEvent *e)
{
    pre_ = rounded(e->position());
    if (e->button() == Qt::LeftButton)
        setCursor(Qt::ClosedHandCursor);
}

void ImportView::mouseMoveEvent(QMouseEvent *e)
{
    // A move event names no button of its own; the buttons held down are in buttons().
    if (e->buttons() & Qt::LeftButton)
        dragTo(rounded(e->position()));
}

void ImportView::dragTo(QPoint p)
{
    view_.posx += p.x() - pre_.x();
    view_.posy += p.y() - pre_.y();
    // The next move is measured from here. Without this each event would add the whole distance
    // since the press again.
    pre_ = p;
    update();
}

void ImportView::wheelEvent(QWheelEvent *e)
{
    // One step a notch; a touchpad's small deltas add up to notches.
    wheelRest_ += e->angleDelta().y();
    // Three deltas of 50 make 150: one step is taken and 30 is kept for the next event.
    while (wheelRest_ >= 120) {
        wheelRest_ -= 120;
        zoom(+1);
    }
    while (wheelRest_ <= -120) {
        wheelRest_ += 120;
        zoom(-1);
    }
    e->accept();
}

bool ImportView::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        setCursor(Qt::OpenHandCursor);
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *touch = static_cast<QTouchEvent *>(e);
        const auto &points = touch->points();
        if (e->type() == QEvent::TouchEnd || points.isEmpty()) {
            lastDistance_ = -1;
        } else if (points.size() == 1) {
            // One finger drags, as the mouse does.
            const QPoint p = rounded(points.first().position());
            // A distance still stored means a pinch has just lost a finger. The drag restarts at
            // the remaining one, so the picture does not jump.
            if (e->type() == QEvent::TouchBegin || lastDistance_ >= 0)
                pre_ = p;
            else
                dragTo(p);
            lastDistance_ = -1;
        } else {
            const double distance = QLineF(points.at(0).position(), points.at(1).position()).length();
            // The first event with two fingers only records their distance; zooming needs an
            // earlier one to compare with.
            if (lastDistance_ >= 0) {
                handleZoom(view_, picture_.size(), distance - lastDistance_);
                update();
            }
            lastDistance_ = distance;
        }
        // TouchBegin must be accepted for the updates to follow. Qt also makes no mouse events
        // from accepted touches, so a finger does not drag twice.
        e->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

} // namespace hanko::ui
