/*
 * Works out where a picture lies in a view and turns the part around the view's centred circle
 * into a two-colour design. A placement starts from coverFit or placeInCircle, is altered by the
 * zoom functions and is then read by cutoutRect, which maps view pixels to design pixels. cutOut
 * paints the picture there, thresholdPass reduces the result to black and green, and
 * takeImportedDesign stores it in the document. No state is kept between calls; the caller holds
 * the placement and the images.
 */
#include "sources/picture_import.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "base/hanko_error.h"
#include "document/no_coverage.h"
#include "document/rounding.h"
#include "document/seal_document.h"

namespace hanko {

namespace {
constexpr double kMinHeight = 20;
constexpr double kMaxHeight = 1e6;

bool usable(QSize s) { return s.width() > 0 && s.height() > 0; }

// Grows the displayed picture by d in height, width in proportion, about its centre.
void grow(PictureView &v, QSize picture, double d)
{
    // The picture's height is a divisor below, so an empty picture leaves the view untouched.
    if (!usable(picture))
        return;
    const double newHeight = v.sizey + d;
    // Checked before any field changes, so a refused step leaves the placement whole. Only the
    // height is limited; the width follows it.
    if (newHeight < kMinHeight || newHeight > kMaxHeight)
        return;
    const double w = picture.width(), h = picture.height();
    // Half of the growth goes to each side. A 400 x 200 picture with d = 20 gets 40 wider and 20
    // higher, so it moves 20 left and 10 up.
    v.posx -= (d / 2) * w / h;
    v.posy -= d / 2;
    v.sizex += d * w / h;
    v.sizey += d;
}
} // namespace

QImage maskimage(QSize view)
{
    // Negative sides are raised to 0; an empty size gives a null image, which is returned before
    // any row is touched.
    QImage mask(view.expandedTo(QSize(0, 0)), QImage::Format_ARGB32);
    if (mask.isNull())
        return mask;
    const int x0 = roundToInt(view.width() / 2.0), y0 = roundToInt(view.height() / 2.0);
    const int64_t r = std::min(x0, y0);
    for (int y = 0; y < view.height(); ++y) {
        auto *row = reinterpret_cast<uint32_t *>(mask.scanLine(y));
        const int64_t dy = y - y0;
        for (int x = 0; x < view.width(); ++x) {
            const int64_t dx = x - x0;
            // Squares are compared in 64 bits, so no root is needed. A pixel exactly at distance r
            // stays transparent.
            row[x] = r * r < dx * dx + dy * dy ? 0xCC000000u : 0u;
        }
    }
    return mask;
}

PictureView coverFit(QSize picture, QSize view)
{
    PictureView v;
    if (!usable(picture) || !usable(view))
        return v;
    const double a = double(picture.height()) / picture.width();
    const double b = double(view.height()) / view.width();
    // A picture relatively taller than the view is fitted by width and overhangs below; otherwise
    // it is fitted by height. 400 x 300 in a 200 x 200 view becomes about 266.7 x 200.
    if (a > b) {
        v.sizex = view.width();
        v.sizey = double(view.width()) * picture.height() / picture.width();
    } else {
        v.sizey = view.height();
        v.sizex = double(view.height()) * picture.width() / picture.height();
    }
    return v;
}

void zoomStep(PictureView &view, QSize picture, int direction)
{
    if (direction != 0)
        grow(view, picture, direction > 0 ? 20 : -20);
}

void handleZoom(PictureView &view, QSize picture, double d)
{
    if (d > -50)
        grow(view, picture, d);
}

CircleSquare circleSquare(QSize view)
{
    const double W = view.width(), H = view.height();
    if (H < W)
        return {(W - H) / 2, 0, H};
    return {0, (H - W) / 2, W};
}

QRect cutoutRect(const PictureView &v, QSize viewSize, int S)
{
    const CircleSquare c = circleSquare(viewSize);
    if (c.D <= 0)
        return QRect();
    const double bmpsize = S - 2 * kImportMargin;
    // With S = 460 and a 640 x 480 view, bmpsize is 400, ox 80 and D 480: x = 80 maps to 30 and x
    // = 560 to 430.
    const auto map = [&](double p, double o) { return roundToInt((p - o) * bmpsize / c.D + kImportMargin); };
    const int left = map(v.posx, c.ox), top = map(v.posy, c.oy);
    const int right = map(v.posx + v.sizex, c.ox), bottom = map(v.posy + v.sizey, c.oy);
    // QRect's corner points are inclusive, hence the - 1 on the mapped right and bottom edges.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QImage cutOut(const QImage &picture, const PictureView &view, QSize viewSize, int S)
{
    QImage out(S, S, QImage::Format_ARGB32);
    out.fill(0xFFFFFFFFu);
    const QRect target = cutoutRect(view, viewSize, S);
    if (picture.isNull() || target.isEmpty())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The target may start below 0 or reach past S; the painter clips it to the image.
    p.drawImage(target, picture, picture.rect());
    return out;
}

PictureView resultView(QSize viewSize)
{
    const int W = viewSize.width(), H = viewSize.height();
    if (H < W)
        return {roundEven((W - H) / 2.0), 0, double(H), double(H)};
    return {0, roundEven((H - W) / 2.0), double(W), double(W)};
}

HANKO_NO_COVERAGE void thresholdPass(const QImage &cut, int value, QImage &out)
{
    const QImage src = cut.format() == QImage::Format_ARGB32 ? cut : cut.convertToFormat(QImage::Format_ARGB32);
    if (out.size() != src.size() || out.format() != QImage::Format_ARGB32)
        out = QImage(src.size(), QImage::Format_ARGB32);
    // (r + g + b) / 3 > value, exactly, without a division.
    const int limit = 3 * value;
    for (int y = 0; y < src.height(); ++y) {
        const auto *in = reinterpret_cast<const uint32_t *>(src.constScanLine(y));
        auto *row = reinterpret_cast<uint32_t *>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const uint32_t p = in[x];
            const int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
            // With value 128 the limit is 384: a grey of 128 sums to 384 and turns green, a sum of
            // 385 turns black.
            row[x] = sum > limit ? 0xFF000000u : 0xFF00FF00u;
        }
    }
}

QImage thresholdPass(const QImage &cut, int value)
{
    QImage out;
    thresholdPass(cut, value, out);
    return out;
}

void takeImportedDesign(SealDocument &doc, const QImage &twoColour)
{
    // The check comes before any assignment, so a throw leaves the document as it was.
    if (twoColour.width() != doc.side() || twoColour.height() != doc.side())
        throw HankoError(QStringLiteral("印材サイズが変わりました。もう一度「範囲確定」を押してください。"));
    doc.design.bitmap = twoColour.convertToFormat(QImage::Format_ARGB32);
    doc.design.readBitmap();
    doc.clearOverlay();
}

PictureView placeInCircle(QSize picture, int S, double zoom, QPointF at)
{
    const int side = S - 2 * kImportMargin;
    PictureView v = coverFit(picture, QSize(side, side));
    if (!usable(picture))
        return v;
    v.sizex *= zoom;
    v.sizey *= zoom;
    // Displayed pixels per picture pixel. With S = 460, an 800 x 800 picture and zoom 2 the scale
    // is 1, so the point (300, 400) gives the position (-100, -200).
    const double scale = v.sizex / picture.width();
    v.posx = side / 2.0 - at.x() * scale;
    v.posy = side / 2.0 - at.y() * scale;
    return v;
}

} // namespace hanko
