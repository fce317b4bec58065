#pragma once
#include "document/seal_document.h"

namespace hanko {

// The four stages that rebuild the transformed selection moved from the
// selection as lifted (lifted) and the selection parameters of the document.
// `stretching` is the expand state: the window passes CheckBox1 or the live
// Ctrl/Shift state; with it the moved or bent cells stay joined to the design.

// Stage 1: move and scale into the target box (left, top, right, bottom).
void kakutyo2(SealDocument &doc, int x1, int y1, int x2, int y2, bool stretching);
// Stage 2: vertical bend by bendY about the left, right or centre line.
void wankyokut(SealDocument &doc, bool stretching);
// Stage 3: horizontal bend by bendX about the top, bottom or centre line.
void wankyokuy(SealDocument &doc, bool stretching);
// Stage 4: thicken or thin by thickenX and thickenY, then render moved into the overlay.
void senfutoy(SealDocument &doc);

} // namespace hanko
