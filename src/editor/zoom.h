#pragma once
#include <QStringList>

namespace hanko::ui {

// The zoom list: item 0 the fit factor, items 1..9 the factors 2..10.
class ZoomList {
public:
    static constexpr int kLast = 9;

    ZoomList();
    int index() const { return index_; }
    void setIndex(int i) { index_ = i < 0 ? 0 : (i > kLast ? kLast : i); }
    double fit() const { return fit_; }
    void setFit(double fit);
    double value(int i) const;
    double current() const { return value(index_); }
    QString text(int i) const { return texts_.at(i); }
    const QStringList &texts() const { return texts_; }

    // Each returns the new index; none changes the list itself.
    int afterWheel(int delta) const;
    int afterZoomIn() const;
    int afterZoomOut() const;

    // Pinch: returns the new index, or -1 when the step changes nothing.
    int pinch(int distance, bool begin);
    float pinchLevel() const { return level_; }

private:
    int index_ = 0;
    double fit_ = 1;
    QStringList texts_;
    int lastDistance_ = 0;
    float level_ = 50;
};

} // namespace hanko::ui
