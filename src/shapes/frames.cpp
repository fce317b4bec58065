/*
 * Works out which cells of a design are material and which of them are frame, 20 cells to a size
 * unit behind a 20-cell margin. maruwaku fills the two planes for a round face, kakuwaku for a
 * square one, and buildFrame picks between them for a size item. The bitmap decides the extent of
 * the round face, so a new bitmap goes in before the frame is built, and readBitmap comes after.
 * An unlisted item throws before the document changes.
 */
#include "shapes/frames.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "document/rounding.h"

namespace hanko {

namespace {
// Capped at kPlaneSide so that loops over a larger bitmap do not index past the planes.
int planeW(const SealDesign &design) { return std::min(design.bitmap.width(), kPlaneSide); }
int planeH(const SealDesign &design) { return std::min(design.bitmap.height(), kPlaneSide); }
} // namespace

void maruwaku(SealDesign &design, double size1, double size2, double wakuatu)
{
    const int yohaku = 20;
    const int w = planeW(design), h = planeH(design);
    auto noMaterial = [&] {
        design.material.fill(0, w, h);
        design.frame.fill(0, w, h);
    };
    // Sizes that leave no material (zero, negative, not a number) would divide
    // by zero below; they give an empty face instead.
    if (!std::isfinite(size1) || !std::isfinite(size2) || !std::isfinite(wakuatu) || !(size1 > 0) ||
        !(size2 > 0) || size1 > kPlaneSide || size2 > kPlaneSide)
        return noMaterial();
    const int gazosize = roundToInt(size1 * 20);
    const int imgsize = 2 * yohaku + gazosize;
    const int rb1 = roundToInt(gazosize / 2.0);
    // rb1 runs down the face and follows size1, ra1 runs across and scales with size2 / size1.
    // Sizes 18 and 18 give 360 cells and two half axes of 180.
    const double ra1d = (gazosize / 2.0) * size2 / size1;
    if (rb1 <= 0 || !(ra1d < 4 * kPlaneSide))
        return noMaterial();
    const int ra1 = roundToInt(ra1d);
    if (ra1 <= 0)
        return noMaterial();
    // Frame thickness in cells: size 18 with wakuatu 0.5 gives 360 * 0.5 / 18 = 10, so the inner
    // half axes are 170.
    const double t = gazosize * wakuatu / size1;
    // An inner ellipse that rounds away leaves the whole face as frame; one
    // larger than the outer leaves no frame.
    const int ra2 = roundToInt(std::clamp(ra1 - t, -1.0, 4.0 * kPlaneSide));
    const int rb2 = roundToInt(std::clamp(rb1 - t, -1.0, 4.0 * kPlaneSide));
    const double a1 = double(ra1) * ra1, b1 = double(rb1) * rb1;
    const double a2 = double(ra2) * ra2, b2 = double(rb2) * rb2;
    // Tested on the axes, not on their squares: -1 squares to 1 and would pass as an ellipse, and
    // 0 would divide by zero.
    const bool noInner = ra2 <= 0 || rb2 <= 0;
    for (int y = 0; y < h; ++y) {
        // The half cell centres the ellipse between cells: with imgsize 400, rows 199 and 200 lie
        // at -0.5 and 0.5.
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
            design.material.at(x, y) = inzai;
            design.frame.at(x, y) = waku;
        }
    }
}

void kakuwaku(SealDesign &design, double size1, double /*size2*/, double /*wakuatu*/)
{
    const int yohaku = 20;
    const int w = planeW(design), h = planeH(design);
    design.material.fill(0, w, h);
    design.frame.fill(0, w, h);
    if (!std::isfinite(size1) || !(size1 > 0) || size1 > kPlaneSide)
        return;
    const int G = roundToInt(size1 * 20);
    // Keeps X + yohaku and y + yohaku inside the planes when the square is larger than they can
    // hold.
    const int lim = std::min(G, kPlaneSide - yohaku);
    for (int y = 0; y < lim; ++y) {
        for (int X = 0; X < lim; ++X) {
            uint8_t inzai = 1, waku = 0;
            if (X < 10 || X > G - 11 || y < 10 || y > G - 11)
                waku = 1;
            const bool xLow = X <= 14, xHigh = X >= G - 15;
            const bool yLow = y <= 14, yHigh = y >= G - 15;
            if ((xLow || xHigh) && (yLow || yHigh)) {
                // Each 15 x 15 corner is bounded by circles of radius 15 outside and 5 inside.
                // Cell (0, 0) has d2 = 420.5 and is no material; cell (10, 10) has 40.5, more than
                // 25, and joins the band although the straight test left it out.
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
            design.material.at(X + yohaku, y + yohaku) = inzai;
            design.frame.at(X + yohaku, y + yohaku) = waku;
        }
    }
}

static void buildFrame(SealDesign &design, const MaterialSize &m)
{
    if (m.square)
        kakuwaku(design, m.mm, m.mm, 0.5);
    else
        maruwaku(design, m.mm, m.mm, 0.5);
}

std::optional<QString> applyMaterialSize(SealDocument &doc, const QString &item)
{
    const auto m = materialFromItem(item);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(item));
    const int side = m->side();
    std::optional<QString> message;
    doc.selection.overlay = makeBitmap(side);
    if (doc.design.bitmap.width() != side) {
        // Both rectangles leave out 30 pixels a side, the 20-cell margin plus the 10-cell band, so
        // just the inside of the face is rescaled.
        const QRectF r1(30, 30, doc.design.bitmap.width() - 60, doc.design.bitmap.height() - 60);
        const QRectF r2(30, 30, side - 60, side - 60);
        {
            QPainter p(&doc.selection.overlay);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(r2, doc.design.bitmap, r1);
        }
        message = QStringLiteral("画像サイズを%1から%2に変更しました。").arg(doc.design.bitmap.width()).arg(side);
        // A deep copy: the overlay served as the canvas and is cleared below, so the design must
        // not share its pixels.
        doc.design.bitmap = doc.selection.overlay.copy();
    }
    buildFrame(doc.design, *m);
    doc.design.readBitmap();
    doc.clearOverlay();
    return message;
}

FrameStyle offeredFrameStyle(const SealDesign &design)
{
    return design.hasFrame() ? FrameStyle::White : FrameStyle::Red;
}

FrameStyle toggleFrameStyle(SealDesign &design, FrameStyle offered)
{
    const int w = planeW(design), h = planeH(design);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            if (design.frame.at(x, y) == 1)
                design.material.at(x, y) = 0;
            design.frame.at(x, y) = 0;
        }
    FrameStyle next;
    if (offered == FrameStyle::White) {
        next = FrameStyle::Red;
    } else {
        next = FrameStyle::White;
        const int width = design.bitmap.width();
        // The inverse of 20 * size + 40: 10.5 gives 250, 12 gives 280, 16.5 gives 370, and
        // anything wider takes 18, which gives 400.
        double s = 18;
        if (width <= 250) s = 10.5;
        else if (width <= 280) s = 12;
        else if (width <= 310) s = 13.5;
        else if (width <= 340) s = 15;
        else if (width <= 370) s = 16.5;
        if (design.isSquare())
            kakuwaku(design, s, s, 0.5);
        else
            maruwaku(design, s, s, 0.5);
    }
    design.readBitmap();
    return next;
}

void buildEmptyDesign(SealDocument &doc, const QString &item)
{
    const auto m = materialFromItem(item);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(item));
    doc.design.bitmap = makeBitmap(m->side(), kEmpty);
    doc.design.strokes.fill(0);
    buildFrame(doc.design, *m);
    doc.design.readBitmap();
    doc.clearOverlay();
}

} // namespace hanko
