#pragma once
#include "document/seal_document.h"

namespace hanko {

// Cuts the design ink inside an outline into the floating selection. Expects
// lifted = 1 exactly outside the outline (markRegion from the corner);
// the outline's own cells count as inside. Inside is left empty in the design.
void liftInsideOutline(SealDocument &doc);

// Puts the selection as lifted back into the design and floats a copy of it:
// 10 cells to the right (less near the right edge), or mirrored left to right
// in place when mirror is set. The selection parameters are kept.
void duplicateFloating(SealDocument &doc, bool mirror);

// Discards the floating selection (the document half of the delete button):
// the lifted ink is gone, the overlay is cleared, move and growth are reset.
// lifted and moved stay, as reselect uses moved.
void deleteSelection(SealDocument &doc);

} // namespace hanko
