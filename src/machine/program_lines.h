#pragma once
#include <QByteArray>
#include <QStringList>

namespace hanko {

// NC program files larger than this are refused before they are read.
constexpr qint64 kMaxProgramBytes = 64LL * 1024 * 1024;

// The lines of an NC program file (CR LF or LF), without their line ends; the
// empty piece after the last line end is not a line. Throws HankoError (also
// for a file over kMaxProgramBytes).
QStringList readProgramLines(const QString &path);
// The same split of a program's bytes (Latin-1).
QStringList splitProgramLines(const QByteArray &data);

// A program line as a message quotes it: at most `max` characters (then
// "…"), control characters written as \xNN.
QString quotedLine(const QString &line, int max = 80);

} // namespace hanko
