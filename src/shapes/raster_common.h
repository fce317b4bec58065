#pragma once
#include <algorithm>
#include <cstdint>

#include "document/seal_document.h"

// Small helpers shared by the raster operations of this folder.
namespace hanko::raster {

// The cells an operation works on: the bitmap's size, never beyond the planes.
inline int width(const SealDesign &design) { return std::min(design.bitmap.width(), kPlaneSide); }
inline int height(const SealDesign &design) { return std::min(design.bitmap.height(), kPlaneSide); }

// The frame or outside-material indicator of a cell (the frame wins).
inline uint32_t tint(const SealDesign &design, int x, int y)
{
    if (design.frame.at(x, y))
        return kFrameIndicator;
    if (!design.material.at(x, y))
        return kOutsideIndicator;
    return 0;
}

inline uint32_t inkColour(const SealDesign &design, int x, int y) { return kStroke | tint(design, x, y); }
inline uint32_t backgroundColour(const SealDesign &design, int x, int y) { return kEmpty | tint(design, x, y); }

// The overlay at the design's size. Its pixels are kept when the size already
// matches, as the operations that write only part of it expect.
inline void sizeOverlay(SelectionPlanes &selection, const SealDesign &design)
{
    if (selection.overlay.size() != design.bitmap.size() || selection.overlay.format() != QImage::Format_ARGB32)
        selection.overlay = makeBitmap(design.bitmap.width());
}

// Clearing the overlay as the tools do: transparent at the design's size; the
// selection planes are not read back from it.
inline void blankOverlay(SelectionPlanes &selection, const SealDesign &design)
{
    selection.overlay = makeBitmap(design.bitmap.width());
}

// Walks the design and the overlay together, rows outer, after giving the
// overlay the design's size: f(x, y, design pixel, overlay pixel).
template <class F>
void forEachPixel(SealDesign &design, SelectionPlanes &selection, F f)
{
    sizeOverlay(selection, design);
    const int w = width(design), h = height(design);
    for (int y = 0; y < h; ++y) {
        uint32_t *designRow = rowOf(design.bitmap, y);
        uint32_t *overlayRow = rowOf(selection.overlay, y);
        for (int x = 0; x < w; ++x)
            f(x, y, designRow[x], overlayRow[x]);
    }
}

// A cell of the floating selection or not: both selection planes and the overlay.
inline void setSelected(SelectionPlanes &selection, int x, int y, uint32_t &overlay, bool on)
{
    selection.lifted.at(x, y) = selection.moved.at(x, y) = on ? 1 : 0;
    overlay = on ? kStroke : 0u;
}

// Takes a cell out of the design: empty, shown as background plus its tint.
inline void clearDesign(SealDesign &design, int x, int y, uint32_t &pixel)
{
    pixel = backgroundColour(design, x, y);
    design.strokes.at(x, y) = 0;
}

} // namespace hanko::raster
