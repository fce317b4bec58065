#pragma once
#include "document/seal_document.h"

namespace hanko {

// What the arrows of the transform panel change.
enum class TransformChoice {
    Move,    // offx, offy by the step
    Grow,    // zmX, zmY by the step
    Thicken, // futoX, futoY by exactly 1
    Bend,    // wanX, wanY by the step, as wanpos allows
    Other,   // no parameter; the arrow only re-renders
};

enum class Arrow { Up, Down, Left, Right };

// Rebuilds BmpAry4 and bmp3 from BmpAry3 and the selection parameters: the
// four stages one arrow press runs.
void renderSelection(SealDocument &doc, bool stretching);

// One arrow press: changes the parameter the choice names, then re-renders.
void arrowPress(SealDocument &doc, TransformChoice choice, Arrow arrow, int step, bool stretching);

// OK: ORs the transformed selection into the design, clears the overlay and
// BmpAry3, records the after-edit undo copy and resets move and growth.
// BmpAry4 keeps the result for reselect.
void commitSelection(SealDocument &doc);

// Select all: the whole design floats. Resets the selection parameters.
void selectAll(SealDocument &doc);
// Reselect: the design ink lying where the last result (BmpAry4) was floats again.
void reselect(SealDocument &doc);
// Invert: the lifted cells go back untransformed and the rest of the design floats.
void invertSelection(SealDocument &doc);

// The rectangle tool's outline: one-pixel edges between the two corners,
// opaque green on the overlay, clipped to the design.
void drawRectangleOutline(SealDocument &doc, int x1, int y1, int x2, int y2);

} // namespace hanko
