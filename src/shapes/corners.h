#pragma once
#include "document/seal_document.h"

namespace hanko {

// Corner shaping inside the rectangle spanned by two opposite corner cells.
// Both read BmpAry1, rewrite every bmp1 pixel of the rectangle and leave
// BmpAry1 to the caller's design reading. Corners beyond the design are
// clamped to its edge.

// Rounds the corner, bend or stroke end found on the rectangle's sides.
void kadomaru(SealDocument &doc, int x1, int y1, int x2, int y2);
// Squares the corner, bend, junction or stroke end found on the sides.
void tyokkaku(SealDocument &doc, int x1, int y1, int x2, int y2);

} // namespace hanko
