#pragma once
#include "document/seal_document.h"

namespace hanko {

// Fills BmpAryHori (1 = cut) over bmp1's size: with a frame the design and
// the frame stand and the rest of the face is cut; without one the design
// strokes are cut. Nothing outside the material is ever cut.
void tyokokudata(SealDocument &doc);

} // namespace hanko
