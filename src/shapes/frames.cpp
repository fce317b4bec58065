#include "shapes/frames.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "document/rounding.h"

namespace hanko {

namespace {
int planeW(const SealDocument &doc) { return std::min(doc.bmp1.width(), kPlaneSide); }
int planeH(const SealDocument &doc) { return std::min(doc.bmp1.height(), kPlaneSide); }
} // namespace

void maruwaku(SealDocument &doc, double size1, double size2, double wakuatu)
{
    const int yohaku = 20;
    const int w = planeW(doc), h = planeH(doc);
    auto noMaterial = [&] {
        doc.BmpAryInzai.fill(0, w, h);
        doc.BmpAryWaku.fill(0, w, h);
    };
    // Sizes that leave no material (zero, negative, not a number) would divide
    // by zero below; they give an empty face instead.
    if (!std::isfinite(size1) || !std::isfinite(size2) || !std::isfinite(wakuatu) || !(size1 > 0) ||
        !(size2 > 0) || size1 > kPlaneSide || size2 > kPlaneSide)
        return noMaterial();
    const int gazosize = roundToInt(size1 * 20);
    const int imgsize = 2 * yohaku + gazosize;
    const int rb1 = roundToInt(gazosize / 2.0);
    const double ra1d = (gazosize / 2.0) * size2 / size1;
    if (rb1 <= 0 || !(ra1d < 4 * kPlaneSide))
        return noMaterial();
    const int ra1 = roundToInt(ra1d);
    if (ra1 <= 0)
        return noMaterial();
    const double t = gazosize * wakuatu / size1;
    // An inner ellipse that rounds away leaves the whole face as frame; one
    // larger than the outer leaves no frame.
    const int ra2 = roundToInt(std::clamp(ra1 - t, -1.0, 4.0 * kPlaneSide));
    const int rb2 = roundToInt(std::clamp(rb1 - t, -1.0, 4.0 * kPlaneSide));
    const double a1 = double(ra1) * ra1, b1 = double(rb1) * rb1;
    const double a2 = double(ra2) * ra2, b2 = double(rb2) * rb2;
    const bool noInner = ra2 <= 0 || rb2 <= 0;
    for (int y = 0; y < h; ++y) {
        const double dy = y - imgsize / 2.0 + 0.5;
        for (int x = 0; x < w; ++x) {
            const double dx = x - imgsize / 2.0 + 0.5;
            const double r2 = dy * dy / b1 + dx * dx / a1;
            uint8_t inzai = 1, waku = 0;
            if (r2 > 1) {
                inzai = 0;
            } else if (noInner || dy * dy / b2 + dx * dx / a2 > 1) {
                waku = 1;
            }
            doc.BmpAryInzai.at(x, y) = inzai;
            doc.BmpAryWaku.at(x, y) = waku;
        }
    }
}

void kakuwaku(SealDocument &doc, double size1, double /*size2*/, double /*wakuatu*/)
{
    const int yohaku = 20;
    const int w = planeW(doc), h = planeH(doc);
    doc.BmpAryInzai.fill(0, w, h);
    doc.BmpAryWaku.fill(0, w, h);
    if (!std::isfinite(size1) || !(size1 > 0) || size1 > kPlaneSide)
        return;
    const int G = roundToInt(size1 * 20);
    const int lim = std::min(G, kPlaneSide - yohaku);
    for (int y = 0; y < lim; ++y) {
        for (int X = 0; X < lim; ++X) {
            uint8_t inzai = 1, waku = 0;
            if (X < 10 || X > G - 11 || y < 10 || y > G - 11)
                waku = 1;
            const bool xLow = X <= 14, xHigh = X >= G - 15;
            const bool yLow = y <= 14, yHigh = y >= G - 15;
            if ((xLow || xHigh) && (yLow || yHigh)) {
                const double cx = xLow ? 14.5 : G - 15.5;
                const double cy = yLow ? 14.5 : G - 15.5;
                const double d2 = (X - cx) * (X - cx) + (y - cy) * (y - cy);
                if (d2 / 225 > 1) {
                    inzai = 0;
                    waku = 0;
                } else if (d2 / 25 > 1) {
                    waku = 1;
                }
            }
            doc.BmpAryInzai.at(X + yohaku, y + yohaku) = inzai;
            doc.BmpAryWaku.at(X + yohaku, y + yohaku) = waku;
        }
    }
}

static void buildFrame(SealDocument &doc, const MaterialSize &m)
{
    if (m.square)
        kakuwaku(doc, m.mm, m.mm, 0.5);
    else
        maruwaku(doc, m.mm, m.mm, 0.5);
}

std::optional<QString> applyMaterialSize(SealDocument &doc, const QString &item)
{
    const auto m = materialFromItem(item);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(item));
    const int side = m->side();
    std::optional<QString> message;
    doc.bmp3 = makeBitmap(side);
    if (doc.bmp1.width() != side) {
        const QRectF r1(30, 30, doc.bmp1.width() - 60, doc.bmp1.height() - 60);
        const QRectF r2(30, 30, side - 60, side - 60);
        {
            QPainter p(&doc.bmp3);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(r2, doc.bmp1, r1);
        }
        message = QStringLiteral("画像サイズを%1から%2に変更しました。").arg(doc.bmp1.width()).arg(side);
        doc.bmp1 = doc.bmp3.copy();
    }
    buildFrame(doc, *m);
    doc.MyClearner();
    doc.clearOverlay();
    return message;
}

FrameStyle offeredFrameStyle(const SealDocument &doc)
{
    return doc.waku_hanbetsu() ? FrameStyle::White : FrameStyle::Red;
}

FrameStyle toggleFrameStyle(SealDocument &doc, FrameStyle offered)
{
    const int w = planeW(doc), h = planeH(doc);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            if (doc.BmpAryWaku.at(x, y) == 1)
                doc.BmpAryInzai.at(x, y) = 0;
            doc.BmpAryWaku.at(x, y) = 0;
        }
    FrameStyle next;
    if (offered == FrameStyle::White) {
        next = FrameStyle::Red;
    } else {
        next = FrameStyle::White;
        const int width = doc.bmp1.width();
        double s = 18;
        if (width <= 250) s = 10.5;
        else if (width <= 280) s = 12;
        else if (width <= 310) s = 13.5;
        else if (width <= 340) s = 15;
        else if (width <= 370) s = 16.5;
        if (doc.kakumaru_hanbetsu())
            kakuwaku(doc, s, s, 0.5);
        else
            maruwaku(doc, s, s, 0.5);
    }
    doc.MyClearner();
    return next;
}

void buildEmptyDesign(SealDocument &doc, const QString &item)
{
    const auto m = materialFromItem(item);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(item));
    doc.bmp1 = makeBitmap(m->side(), kEmpty);
    doc.BmpAry1.fill(0);
    buildFrame(doc, *m);
    doc.MyClearner();
    doc.clearOverlay();
}

} // namespace hanko
