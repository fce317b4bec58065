#pragma once
#include <QStringList>

namespace hanko {

// The lines of an NC program file (CR LF or LF), without their line ends; the
// empty piece after the last line end is not a line. Throws HankoError.
QStringList readProgramLines(const QString &path);

} // namespace hanko
