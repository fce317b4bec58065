#pragma once
#include "document/seal_document.h"

namespace hanko {

// The four stages that rebuild the transformed selection (moved, and the
// overlay) from the selection as lifted, the transform and the design's ink.
// `stretching` is the expand state: the window passes its Ctrl lock box or the live
// Ctrl/Shift state; with it the moved or bent cells stay joined to the design.

// Stage 1: move and scale into the target box (left, top, right, bottom).
void placeInBox(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform,
                int x1, int y1, int x2, int y2, bool stretching);
// Stage 2: vertical bend by bendY about the left, right or centre line.
void bendColumns(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform,
                 bool stretching);
// Stage 3: horizontal bend by bendX about the top, bottom or centre line.
void bendRows(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform, bool stretching);
// Stage 4: thicken or thin by thickenX and thickenY, then render moved into the overlay.
void thickenLines(SelectionPlanes &selection, const SealDesign &design, const TransformParameters &transform);

} // namespace hanko
