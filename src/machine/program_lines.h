#pragma once
#include <QByteArray>
#include <QStringList>

namespace hanko {

// The lines of an NC program file (CR LF or LF), without their line ends; the
// empty piece after the last line end is not a line. Throws HankoError.
QStringList readProgramLines(const QString &path);
// The same split of a program's bytes (Latin-1).
QStringList splitProgramLines(const QByteArray &data);

} // namespace hanko
