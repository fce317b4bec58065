#pragma once
#include <QImage>
#include <QWidget>
#include <optional>

namespace hanko::ui {

// The square path view ("Image1"): shows the path bitmap scaled to its side.
class PathImage : public QWidget {
    Q_OBJECT
public:
    PathImage(const QImage &bitmap, QWidget *parent = nullptr) : QWidget(parent), bitmap_(bitmap) {}

    // Where the tool is, in bitmap pixels (drawn as a cross); none to hide it.
    void setTool(std::optional<QPointF> at)
    {
        tool_ = at;
        update();
    }
    std::optional<QPointF> tool() const { return tool_; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override { emit doubleClicked(); }

private:
    const QImage &bitmap_;
    std::optional<QPointF> tool_;
};

} // namespace hanko::ui
