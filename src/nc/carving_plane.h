#pragma once
#include "document/seal_document.h"

namespace hanko {

// The carving plane (1 = cut) over the bitmap's size: with a frame the design
// and the frame stand and the rest of the face is cut; without one the design
// strokes are cut. Nothing outside the material is ever cut.
BytePlane carvingPlane(const SealDesign &design);

} // namespace hanko
