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
}

} // namespace hanko::ui
