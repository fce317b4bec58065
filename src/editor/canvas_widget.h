#pragma once
#include <QPointF>
#include <QWidget>
#include <functional>

#include "document/seal_document.h"
#include "shapes/pointer_tools.h"

namespace hanko::ui {

// The editor canvas. It never resamples the document: it draws the bitmaps at
// one unit per pixel under its own scale and position, so a pointer position
// in canvas units is a document pixel. It fills the whole viewport, so every
// pixel of a design larger than the laid-out canvas stays reachable.
class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit CanvasWidget(SealDocument &doc, QWidget *parent = nullptr);

    double scale() const { return scale_; }
    void setScale(double s);
    QPointF position() const { return pos_; }
    void setPosition(QPointF p);

    // Pointer position in the viewport to a pixel, halves to even.
    QPoint toPixel(QPointF viewportPos) const;
    // Canvas units to viewport position.
    QPointF toViewport(QPointF units) const { return pos_ + units * scale_; }

    // Marks design cells (a finding of the seal check) around a point; an empty area: none.
    void setMark(QRect area, QPoint at);
    QRect mark() const { return mark_; }

    // Decides whether the transform controls are hidden (preview painting needs it).
    std::function<bool()> transformPanelHidden = [] { return true; };
    // Whether the impression is shown instead of the design.
    std::function<bool()> previewShown = [] { return false; };
    // Renders the impression for a preview paint.
    std::function<QImage()> renderPreview;
    // Paints the current tool's guides over the design, in design pixels.
    std::function<void(QPainter &)> paintToolGuides;

signals:
    // The pointer on the design, whatever drives it: Qt hands tablet and touch input
    // that no widget takes to the canvas as mouse events, made into one value here.
    void pressed(const hanko::PointerValue &pointer);
    void moved(const hanko::PointerValue &pointer);
    void released(const hanko::PointerValue &pointer);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    PointerValue pointerOf(const QMouseEvent *e) const;
    SealDocument &doc_;
    double scale_ = 1;
    QPointF pos_;
    QRect mark_;
    QPoint markAt_;
};

} // namespace hanko::ui
