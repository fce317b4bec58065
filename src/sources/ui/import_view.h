#pragma once
#include <QImage>
#include <QPoint>
#include <QWidget>

#include "sources/picture_import.h"

namespace hanko::ui {

// The import window's picture control ("Image1"): the picture where the user
// placed it and, while positioning, the circle mask over it. Dragging moves
// the picture, the wheel and a two-finger pinch zoom it.
class ImportView : public QWidget {
    Q_OBJECT
public:
    explicit ImportView(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }

    const PictureView &placement() const { return view_; }
    void setPlacement(const PictureView &view);
    // The picture covering the view from the top left.
    void fitCover();
    // A result of the design's side shown exactly over the circle's square.
    void showOverCircle();

    void setMaskShown(bool shown);
    bool maskShown() const { return maskShown_; }
    const QImage &mask() const { return mask_; }

    // One zoom step in (+1) or out (-1).
    void zoom(int direction);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool event(QEvent *e) override;

private:
    void dragTo(QPoint p);
    const QImage &displayImage();

    QImage picture_, mask_, display_;
    PictureView view_;
    bool maskShown_ = true;
    QPoint pre_;
    double lastDistance_ = -1;
    int wheelRest_ = 0;
};

} // namespace hanko::ui
