#pragma once
#include "document/seal_document.h"

namespace hanko {

// Labels the marked cells of the w x h corner (0 open, 1 wall) into
// 4-connected regions: every region of open cells gets one label of its own,
// 3 and up; walls stay 1.
void labelRegions(IntPlane &labels, int w, int h);

// The fill tool: the 4-connected region of the strokes holding (x0, y0) flips
// (background to ink, ink to background) and is repainted in the bitmap.
// A seed outside the design changes nothing.
void fillRegion(SealDesign &design, int x0, int y0);

// Region marking on a plane of the w x h corner: the region holding the seed
// is set to the opposite value, everything else becomes 0.
void markRegion(BytePlane &plane, int w, int h, int x0, int y0);

// Point selection: lifts the connected stroke under (x0, y0) into the floating
// selection (lifted, moved, overlay), removes it from the design and resets
// the transform for a new lift (the document half of entering transform mode).
// A seed outside the design changes nothing.
void liftStroke(SealDocument &doc, int x0, int y0);

} // namespace hanko
