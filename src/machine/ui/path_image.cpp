#include "machine/ui/path_image.h"

#include <QPainter>

namespace hanko::ui {

void PathImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int side = qMin(width(), height());
    // Nearest pixels keep cuts sharp when enlarging; when shrinking they would
    // drop whole rows of one-pixel cuts, so those are averaged instead.
    p.setRenderHint(QPainter::SmoothPixmapTransform, bitmap_.width() > side);
    p.drawImage(QRect(0, 0, side, side), bitmap_);
    if (tool_ && bitmap_.width() > 0) {
        const QPointF at = *tool_ * (double(side) / bitmap_.width());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 64, 0), 2));
        p.drawLine(at - QPointF(7, 0), at + QPointF(7, 0));
        p.drawLine(at - QPointF(0, 7), at + QPointF(0, 7));
        p.drawEllipse(at, 4, 4);
    }
}

} // namespace hanko::ui
