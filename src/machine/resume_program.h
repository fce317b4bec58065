#pragma once
#include <QStringList>
#include <optional>

#include "machine/origin_file.h"

namespace hanko {

// Seconds the spindle gets to come up to speed before the tool goes down again.
constexpr double kSpindleDwellSeconds = 2;
// mm/min of the descent to the cut when the program has set no feed at all.
constexpr double kResumeDescentFeed = 200;

// The lines that bring the machine from wherever a job was broken off back to
// where line `start` (0-based) of the program begins: homing when asked, the
// engraving origin when given (none: the controller's own coordinates, no
// G92), the modes the program had set by then (plane, coordinate system,
// spindle speed, each a word of its own), a lift to the program's safe
// height, a move above the point, the spindle direction in force with a dwell
// for the spin-up, a feed down to the depth the tool had there with the feed
// in force, and the program's units and distance mode. Nothing else of the
// earlier lines is sent. Sent before program.mid(start), they make the rest of
// the job run as it would have. Throws HankoError for a line before `start`
// that does not read or a start outside the program.
QStringList resumePreamble(const QStringList &program, int start, const std::optional<Origin> &origin, bool home);

// Whether a line moves an axis (the controller plans one block for it).
bool movesAxis(const QString &line);

} // namespace hanko
