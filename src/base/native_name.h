#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

namespace hanko {

// A file name is bytes, and not every name on a Linux disk is UTF-8. A name
// given on the command line is read byte for byte: each byte that is not part
// of valid UTF-8 is kept as the lone code unit U+DC80 + byte (the convention
// Python calls "surrogateescape"), which no valid name contains, so that the
// file named is the one opened and written. A valid name is Qt's own decoding.
QString fileNameFromBytes(const QByteArray &bytes);
// The bytes of such a name; QFile::encodeName for a name without kept bytes.
QByteArray fileNameBytes(const QString &name);
// True when the name holds bytes that Qt's own file functions cannot spell.
bool hasKeptBytes(const QString &name);
// The name for a message: each kept byte shown as U+FFFD.
QString displayFileName(const QString &name);

// Opens a file for reading by its name's bytes.
bool openByBytes(QFile &file, const QString &name);

// What a name given as input is, by its bytes; the reason in Japanese when it
// cannot be read as a file (missing, a folder, not a regular file).
struct InputFileCheck {
    bool regular = false;
    QString problem;
};
InputFileCheck checkInputFile(const QString &name);

// The user's words for a system error number (the disk is full, no
// permission, a link loop ...), the system's text for the rest.
QString systemErrorText(int error);

} // namespace hanko
