#pragma once
#include <QStringList>

#include "document/plane.h"
#include "nc/nc_settings.h"

namespace hanko {

// Contour passes: the one-cell band of cells to cut that touch a standing
// cell, at the contour depth and feed, appended to program. Same contract as
// mainPasses.
void contourPasses(const BytePlane &carving, int W, int H, const NcSettings &s, QStringList &program);

} // namespace hanko
