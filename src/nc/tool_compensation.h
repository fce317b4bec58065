#pragma once
#include "document/seal_document.h"
#include "nc/nc_settings.h"

namespace hanko {

// "工具径補正": takes from the carving plane (1 = cut) every
// cell at whose centre the tool, at the main depth, would reach into a cell
// that prints, so that standing strokes keep their drawn width. s holds the
// diameter in force. Throws HankoError for a diameter or depth that is not a number.
void compensateForTool(BytePlane &carving, const SealDesign &design, const NcSettings &s);

} // namespace hanko
