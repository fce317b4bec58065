#pragma once
#include "document/seal_document.h"

namespace hanko {

// Labels the marked dataAry (0 open, 1 wall) into 4-connected regions: every
// region of open cells gets one label of its own, 3 and up; walls stay 1.
// border2 is accepted for the callers' sake and not used.
void MyFloodBase(SealDocument &doc, bool border2);

// The fill tool: the 4-connected region of BmpAry1 holding (x0, y0) flips
// (background to ink, ink to background) and is repainted in bmp1. With neu
// set, every other cell of BmpAry1 becomes 0 without being repainted.
// A seed outside the design changes nothing.
void MyFloodFill(SealDocument &doc, int x0, int y0, bool neu);

// Region marking on BmpAry3: the region holding the seed is set to the
// opposite value; with neu set everything else becomes 0 first.
void MyFloodFill2(SealDocument &doc, int x0, int y0, bool neu);

// Point selection: lifts the connected stroke under (x0, y0) into the floating
// selection (BmpAry3, BmpAry4, bmp3), removes it from the design and resets the
// selection parameters (the document half of entering transform mode).
// neu is not used. A seed outside the design changes nothing.
void MyFloodsentaku(SealDocument &doc, int x0, int y0, bool neu);

} // namespace hanko
