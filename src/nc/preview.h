#pragma once
#include <QImage>

#include "document/seal_document.h"

namespace hanko {

constexpr uint32_t kImpressionInk = 0xFFFF0000u;       // the face stands and prints
constexpr uint32_t kImpressionSelection = 0xFFAA0000u; // ... and is the selection being edited
constexpr uint32_t kImpressionPaper = 0xFFFFFFFFu;     // cut away

// Whether a cell prints as the design means it, before any cutter: with a
// frame the design (and the selection) stands, without one it is cut; nothing
// prints off the material, the frame always does. framed: design.hasFrame().
inline bool designPrints(const SealDesign &design, bool framed, int x, int y, bool selected = false)
{
    if (design.frame.at(x, y))
        return true;
    if (!design.material.at(x, y))
        return false;
    const bool ink = design.strokes.at(x, y) || selected;
    return framed ? ink : !ink;
}

// The print plane (1 = prints) over the bitmap's size, before any cutter.
// floating: the selection being transformed (its moved plane), which then takes part.
BytePlane printPlane(const SealDesign &design, const BytePlane *floating = nullptr);

// The seal impression at the bitmap's size, the standing face shrunk by the
// cutter's width. floating: the selection being transformed, which takes
// part and shows dark red.
QImage renderImpression(const SealDesign &design, const BytePlane *floating = nullptr);

// An impression without its 20-pixel margin: the impression file's picture.
QImage impressionImage(const QImage &impression);

} // namespace hanko
