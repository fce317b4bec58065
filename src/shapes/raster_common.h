#pragma once
#include <algorithm>
#include <cstdint>

#include "document/seal_document.h"

// Small helpers shared by the raster operations of this folder.
namespace hanko::raster {

// The cells an operation works on: the bitmap's size, never beyond the planes.
inline int width(const SealDocument &doc) { return std::min(doc.bmp1.width(), kPlaneSide); }
inline int height(const SealDocument &doc) { return std::min(doc.bmp1.height(), kPlaneSide); }

// The frame or outside-material indicator of a cell (the frame wins).
inline uint32_t tint(const SealDocument &doc, int x, int y)
{
    if (doc.BmpAryWaku.at(x, y))
        return kFrameIndicator;
    if (!doc.BmpAryInzai.at(x, y))
        return kOutsideIndicator;
    return 0;
}

inline uint32_t inkColour(const SealDocument &doc, int x, int y) { return kStroke | tint(doc, x, y); }
inline uint32_t backgroundColour(const SealDocument &doc, int x, int y) { return kEmpty | tint(doc, x, y); }

// The overlay at the design's size. Its pixels are kept when the size already
// matches, as the operations that write only part of it expect.
inline void sizeOverlay(SealDocument &doc)
{
    if (doc.bmp3.size() != doc.bmp1.size() || doc.bmp3.format() != QImage::Format_ARGB32)
        doc.bmp3 = makeBitmap(doc.bmp1.width());
}

// Clearing the overlay as the tools do: transparent at the design's size; the
// selection planes are not read back from it.
inline void blankOverlay(SealDocument &doc) { doc.bmp3 = makeBitmap(doc.bmp1.width()); }

} // namespace hanko::raster
