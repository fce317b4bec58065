#include "document/seal_document.h"

#include <utility>

#include "document/rounding.h"

namespace hanko {

QImage makeBitmap(int side, uint32_t fill)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

std::optional<BendSide> parseBendSide(const QString &word)
{
    static const std::pair<const char *, BendSide> words[] = {
        {"left", BendSide::Left}, {"right", BendSide::Right}, {"top", BendSide::Top},
        {"buttom", BendSide::Bottom}, {"center", BendSide::Center}};
    for (const auto &[w, side] : words)
        if (word == QLatin1String(w))
            return side;
    return std::nullopt;
}

SealDocument::SealDocument() { reset(); }

void SealDocument::reset()
{
    BmpAry1.fill(0);
    BmpAry3.fill(0);
    BmpAry4.fill(0);
    BmpAryHori.fill(0);
    BmpAryWaku.fill(0);
    BmpAryInzai.fill(0);
    dataAry.fill(0);
    bmp1 = makeBitmap(250, kEmpty);
    bmp3 = makeBitmap(250);
    bmp5 = makeBitmap(250);
    previewmode = false;
    static_cast<TransformParameters &>(*this) = TransformParameters{};
}

HANKO_NO_COVERAGE void SealDocument::MyClearner()
{
    if (bmp1.format() != QImage::Format_ARGB32)
        bmp1 = bmp1.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(bmp1.width(), kPlaneSide), h = std::min(bmp1.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(bmp1, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t g = (row[x] >> 8) & 0xFF;
            BmpAry1.at(x, y) = g >= 129 ? 1 : 0;
            row[x] = ruleColour(x, y);
        }
    }
}

HANKO_NO_COVERAGE void SealDocument::renderDesign()
{
    const int w = std::min(bmp1.width(), kPlaneSide), h = std::min(bmp1.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(bmp1, y);
        for (int x = 0; x < w; ++x)
            row[x] = ruleColour(x, y);
    }
}

HANKO_NO_COVERAGE void SealDocument::MyClearner2()
{
    if (bmp3.format() != QImage::Format_ARGB32)
        bmp3 = bmp3.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(bmp3.width(), kPlaneSide), h = std::min(bmp3.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(bmp3, y);
        for (int x = 0; x < w; ++x) {
            const bool on = (row[x] >> 24) >= 121;
            BmpAry3.at(x, y) = BmpAry4.at(x, y) = on ? 1 : 0;
            row[x] = on ? kOverlaySelected : 0u;
        }
    }
}

bool SealDocument::kakumaru_hanbetsu() const { return BmpAryInzai.at(35, 35) == 1; }

bool SealDocument::waku_hanbetsu() const
{
    const int x = roundToInt(bmp1.width() / 2.0);
    return Plane<uint8_t>::contains(x, 25) && BmpAryWaku.at(x, 25) == 1;
}

void SealDocument::resetSelectionParameters()
{
    offx = offy = 0;
    wanX = wanY = futoX = futoY = 0;
}

void SealDocument::clearOverlay()
{
    bmp3 = makeBitmap(bmp1.width());
    MyClearner2();
}

} // namespace hanko
