#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// Shared by every fuzz target: the application object and a scratch file.
namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// Writes the input to a file of its own (in a scratch folder made at start)
// and returns its path, for readers that take a path.
QString writeScratch(const QByteArray &content, const QString &name = QStringLiteral("input"));

// The scratch folder; HANKO_DATA_DIR points at it.
QString scratchDir();

// Splits the input at LF into at most maxLines texts, read as UTF-8 as the
// command line and the panels deliver them. A final LF ends the last line
// rather than starting an empty one, so seeds can be ordinary text files.
QStringList lines(const QByteArray &input, int maxLines);

} // namespace fuzz
