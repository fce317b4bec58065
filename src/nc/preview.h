#pragma once
#include <QImage>

#include "document/seal_document.h"

namespace hanko {

constexpr uint32_t kImpressionInk = 0xFFFF0000u;       // the face stands and prints
constexpr uint32_t kImpressionSelection = 0xFFAA0000u; // ... and is the selection being edited
constexpr uint32_t kImpressionPaper = 0xFFFFFFFFu;     // cut away

// Whether a cell prints as the design means it, before any cutter: with a
// frame the design (and the selection) stands, without one it is cut; nothing
// prints off the material, the frame always does. waku: doc.waku_hanbetsu().
inline bool designPrints(const SealDocument &doc, bool waku, int x, int y, bool selected = false)
{
    if (doc.BmpAryWaku.at(x, y))
        return true;
    if (!doc.BmpAryInzai.at(x, y))
        return false;
    const bool design = doc.BmpAry1.at(x, y) || selected;
    return waku ? design : !design;
}

// Renders the seal impression into bmp5 (bmp1's size), the standing face
// shrunk by the cutter's width. BmpAryHori is reused as the print plane
// (1 = prints). transformShown: the selection's transform controls are shown,
// so the selection (BmpAry4) takes part and shows dark red.
void preview(SealDocument &doc, bool transformShown);

// bmp5 without the 20-pixel margin: the impression file's picture.
QImage impressionImage(const SealDocument &doc);

} // namespace hanko
