#pragma once
#include <QStringList>

#include "document/plane.h"
#include "nc/nc_settings.h"

namespace hanko {

// Main carving passes of the carving plane (1 = cut) of a W x H design,
// appended to program. Outline cells are left to the contour pass unless both
// depth texts are equal. s.diameter is the diameter in force (the frameless
// adjustment already applied). Throws HankoError, before appending anything,
// when the diameter or the angle is not a number.
void mainPasses(const BytePlane &carving, int W, int H, const NcSettings &s, QStringList &program);

} // namespace hanko
