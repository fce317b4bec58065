/*
 * Keeps the 0/1 planes of a seal design in step with the 32-bit bitmaps that show them. A bitmap
 * is either read into strokes and repainted by the colour rule, or painted from the planes alone;
 * the overlay's alpha fills the two selection planes in the same way. The loops stop at the
 * smaller of bitmap and plane, so plane cells beyond the bitmap keep their old values.
 */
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
    // The match is exact, and the script word is "buttom": "bottom" gives nullopt.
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
    design.strokes.fill(0);
    selection.lifted.fill(0);
    selection.moved.fill(0);
    design.frame.fill(0);
    design.material.fill(0);
    design.bitmap = makeBitmap(250, kEmpty);
    selection.overlay = makeBitmap(250);
    transform = TransformParameters{};
}

HANKO_NO_COVERAGE void SealDesign::readBitmap()
{
    // rowOf() reads whole 32-bit words, so other formats are converted first. render() has no such
    // step and needs a 32-bit bitmap.
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(bitmap.width(), kPlaneSide), h = std::min(bitmap.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(bitmap, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t g = (row[x] >> 8) & 0xFF;
            // The frame's red and the outside blue leave green alone, so a painted bitmap reads
            // back as the same strokes (green 255 or 0).
            strokes.at(x, y) = g >= 129 ? 1 : 0;
            // Comes after the stroke is stored, because the rule reads it; frame and material must
            // already be set.
            row[x] = ruleColour(x, y);
        }
    }
}

HANKO_NO_COVERAGE void SealDesign::render()
{
    const int w = std::min(bitmap.width(), kPlaneSide), h = std::min(bitmap.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(bitmap, y);
        for (int x = 0; x < w; ++x)
            row[x] = ruleColour(x, y);
    }
}

HANKO_NO_COVERAGE void SelectionPlanes::readOverlay()
{
    if (overlay.format() != QImage::Format_ARGB32)
        overlay = overlay.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(overlay.width(), kPlaneSide), h = std::min(overlay.height(), kPlaneSide);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(overlay, y);
        for (int x = 0; x < w; ++x) {
            // Alpha 120 still counts as clear, 121 as selected.
            const bool on = (row[x] >> 24) >= 121;
            lifted.at(x, y) = moved.at(x, y) = on ? 1 : 0;
            row[x] = on ? kOverlaySelected : 0u;
        }
    }
}

bool SealDesign::isSquare() const { return material.at(35, 35) == 1; }

bool SealDesign::hasFrame() const
{
    // Samples the middle column: width 250 gives x = 125, width 601 gives 300.5 and so 300.
    const int x = roundToInt(bitmap.width() / 2.0);
    return Plane<uint8_t>::contains(x, 25) && frame.at(x, 25) == 1;
}

void TransformParameters::resetForLift()
{
    offsetX = offsetY = 0;
    bendX = bendY = thickenX = thickenY = 0;
}

void SealDocument::clearOverlay()
{
    // Reading the clear overlay back also zeroes lifted and moved within the design's side.
    selection.overlay = makeBitmap(design.bitmap.width());
    selection.readOverlay();
}

} // namespace hanko
