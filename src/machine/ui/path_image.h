#pragma once
#include <QImage>
#include <QWidget>

namespace hanko::ui {

// The square path view ("Image1"): shows the path bitmap scaled to its side.
class PathImage : public QWidget {
    Q_OBJECT
public:
    PathImage(const QImage &bitmap, QWidget *parent = nullptr) : QWidget(parent), bitmap_(bitmap) {}

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override { emit doubleClicked(); }

private:
    const QImage &bitmap_;
};

} // namespace hanko::ui
