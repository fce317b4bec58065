#include "sources/impression_print.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include "base/hanko_error.h"
#include "document/rounding.h"

namespace hanko {

QRect impressionPlacement(int S, int dpi)
{
    const int imgsize = roundToInt(S * (dpi / 25.4) * 0.05);
    const int offset = roundToInt(dpi / 25.4 * 20);
    return QRect(offset, offset, imgsize, imgsize);
}

void paintImpressionPage(QPagedPaintDevice &device, const QImage &impression)
{
    if (impression.isNull())
        throw HankoError(QStringLiteral("印刷する印影がありません。"));
    const int dpi = device.logicalDpiX();
    QPainter p;
    if (!p.begin(&device))
        throw HankoError(QStringLiteral("印刷を始められません。"));
    // The painter's origin is the corner of the printable area; the placement
    // is measured from the corner of the paper.
    const QRect paintRect = device.pageLayout().paintRectPixels(dpi);
    QRect target = impressionPlacement(impression.width(), dpi);
    target.translate(-paintRect.topLeft());
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A PDF would otherwise hold the impression as a JPEG, smearing the edges of the proof.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.setBrush(Qt::black);
    p.drawImage(target, impression, QRect(0, 0, impression.width(), impression.height()));
    if (!p.end())
        throw HankoError(QStringLiteral("印刷を終えられません。"));
}

} // namespace hanko
