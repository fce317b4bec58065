#pragma once
#include "document/seal_document.h"

namespace hanko {

// Corner shaping inside the rectangle spanned by two opposite corner cells.
// Both read strokes, rewrite every bitmap pixel of the rectangle and leave
// strokes to the caller's design reading. Corners beyond the design are
// clamped to its edge.

// "角丸" (rounded corner): rounds the corner, bend or stroke end found on the
// rectangle's sides.
void kadomaru(SealDesign &design, int x1, int y1, int x2, int y2);
// "直角" (right angle): squares the corner, bend, junction or stroke end found
// on the sides.
void tyokkaku(SealDesign &design, int x1, int y1, int x2, int y2);

} // namespace hanko
