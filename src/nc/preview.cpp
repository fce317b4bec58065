#include "nc/preview.h"

#include <algorithm>
#include <vector>

namespace hanko {

BytePlane printPlane(const SealDesign &design, const BytePlane *floating)
{
    BytePlane prints;
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    const bool framed = design.hasFrame();
    // Column by column, as the planes are stored.
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            const bool selected = floating && floating->at(x, y);
            prints.at(x, y) = designPrints(design, framed, x, y, selected);
        }
    }
    return prints;
}

QImage renderImpression(const SealDesign &design, const BytePlane *floating)
{
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    const BytePlane prints = printPlane(design, floating);
    // Erosion: every cut cell (x', y') clears (x' + dx, y' + dy) for dy = -2,
    // dx = -1..1 and dy = -1..1, dx = -2..1. Seen from the cell it stays only
    // if the print plane is 1 at (x - 1..x + 2, y - 1..y + 1) and at
    // (x - 1..x + 1, y + 2), where those lie inside the raster. Done as a
    // vertical then a horizontal pass, linear in the cells.
    auto P = [&](int x, int y) { return prints.at(x, y); };
    std::vector<uint8_t> v3(static_cast<size_t>(W) * H), below(static_cast<size_t>(W) * H);
    for (int x = 0; x < W; ++x) {
        uint8_t *col3 = &v3[static_cast<size_t>(x) * H];
        uint8_t *col2 = &below[static_cast<size_t>(x) * H];
        for (int y = 0; y < H; ++y) {
            uint8_t a = P(x, y);
            if (y > 0)
                a &= P(x, y - 1);
            if (y + 1 < H)
                a &= P(x, y + 1);
            col3[y] = a;
            col2[y] = y + 2 < H ? P(x, y + 2) : 1;
        }
    }
    std::vector<uint8_t> stands(static_cast<size_t>(W) * H); // column-major
    for (int x = 0; x < W; ++x) {
        const int x0 = std::max(x - 1, 0), x3 = std::min(x + 2, W - 1), x2 = std::min(x + 1, W - 1);
        uint8_t *out = &stands[static_cast<size_t>(x) * H];
        std::fill_n(out, H, uint8_t(1));
        for (int xs = x0; xs <= x3; ++xs) {
            const uint8_t *c3 = &v3[static_cast<size_t>(xs) * H];
            for (int y = 0; y < H; ++y)
                out[y] &= c3[y];
            if (xs <= x2) {
                const uint8_t *c2 = &below[static_cast<size_t>(xs) * H];
                for (int y = 0; y < H; ++y)
                    out[y] &= c2[y];
            }
        }
    }
    QImage impression(design.bitmap.width(), design.bitmap.height(), QImage::Format_ARGB32);
    for (int y = 0; y < H; ++y) {
        uint32_t *row = rowOf(impression, y);
        for (int x = 0; x < W; ++x) {
            uint32_t colour = kImpressionPaper;
            if (stands[static_cast<size_t>(x) * H + y])
                colour = floating && floating->at(x, y) ? kImpressionSelection : kImpressionInk;
            row[x] = colour;
        }
    }
    return impression;
}

QImage impressionImage(const QImage &impression)
{
    const int S = impression.width(), margin = 20;
    if (S <= 2 * margin || impression.height() != S)
        return QImage();
    QImage out = impression.copy(margin, margin, S - 2 * margin, S - 2 * margin);
    return out.convertToFormat(QImage::Format_ARGB32);
}

} // namespace hanko
