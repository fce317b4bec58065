#pragma once
#include "document/seal_document.h"

namespace hanko {

// What the arrows of the transform panel change.
enum class TransformChoice {
    Move,    // offsetX, offsetY by the step
    Grow,    // zoomX, zoomY by the step
    Thicken, // thickenX, thickenY by exactly 1
    Bend,    // bendX, bendY by the step, as bendSide allows
    Other,   // no parameter; the arrow only re-renders
};

enum class Arrow { Up, Down, Left, Right };

// Rebuilds moved and the overlay from lifted and the selection parameters: the
// four stages one arrow press runs.
void renderSelection(SealDocument &doc, bool stretching);

// One arrow press: changes the parameter the choice names, then re-renders.
void arrowPress(SealDocument &doc, TransformChoice choice, Arrow arrow, int step, bool stretching);

// OK: ORs the transformed selection into the design, clears the overlay and
// lifted and resets move and growth.
// moved keeps the result for reselect.
void commitSelection(SealDocument &doc);

// Select all: the whole design floats. Resets the selection parameters.
void selectAll(SealDocument &doc);
// Reselect: the design ink lying where the last result (moved) was floats again.
void reselect(SealDocument &doc);
// Invert: the lifted cells go back untransformed and the rest of the design floats.
void invertSelection(SealDocument &doc);

// The rectangle tool's outline: one-pixel edges between the two corners,
// opaque green on the overlay, clipped to the design.
void drawRectangleOutline(SelectionPlanes &selection, const SealDesign &design, int x1, int y1, int x2, int y2);

} // namespace hanko
