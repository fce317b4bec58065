/*
 * Turns wheel turns, zoom steps and pinch moves into an index from 0 to 9 in the zoom list; the
 * caller stores the result with setIndex(). A pinch also carries its distance and level from call
 * to call, so a gesture has to start with begin set.
 */
#include "editor/zoom.h"

#include "document/rounding.h"

#include <algorithm>

namespace hanko::ui {

ZoomList::ZoomList()
{
    for (int i = 1; i <= 10; ++i)
        texts_ << QString::number(i);
}

void ZoomList::setFit(double fit)
{
    fit_ = fit;
    texts_[0] = QString::number(fit);
}

double ZoomList::value(int i) const { return i == 0 ? fit_ : texts_.at(i).toDouble(); }

int ZoomList::afterWheel(int delta) const
{
    if (delta > 0 && index_ < kLast)
        return index_ + 1;
    if (delta < 0 && index_ > 0)
        return index_ - 1;
    return index_;
}

int ZoomList::afterZoomIn() const
{
    // From the fit item the step goes to the factor above the fit: a fit of 3 gives index 3, which
    // is factor 4.
    if (index_ == 0)
        return std::min(roundToInt(fit_), kLast);
    return index_ < kLast ? index_ + 1 : index_;
}

int ZoomList::afterZoomOut() const
{
    int i = index_ > 0 ? index_ - 1 : index_;
    if (fit_ > value(i))
        i = 0;
    return i;
}

int ZoomList::pinch(int distance, bool begin)
{
    int result = -1;
    if (!begin) {
        const int d = distance - lastDistance_;
        if (d > -50)
            level_ += d;
        level_ = std::clamp(level_, 50.0f, 500.0f);
        // Levels 50 to 500 become indexes 0 to 9: a level of 250 gives 5 - 1 = 4.
        result = roundToInt(level_ / 50) - 1;
    }
    lastDistance_ = distance;
    return result;
}

} // namespace hanko::ui
