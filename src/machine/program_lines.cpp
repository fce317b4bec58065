/*
 * Loads an NC program as a list of lines and prepares single lines for display in messages.
 * readProgramLines bounds the size and leaves the splitting to splitProgramLines, which also works
 * on bytes already in memory. Latin-1 turns each byte into exactly one character, so decoding
 * cannot fail.
 */
#include "machine/program_lines.h"

#include <QFile>

#include "base/hanko_error.h"

namespace hanko {

QStringList readProgramLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(path, file.errorString()));
    if (file.size() > kMaxProgramBytes)
        throw HankoError(QStringLiteral("%1 は大きすぎます（%2 MB まで）").arg(path).arg(kMaxProgramBytes / (1024 * 1024)));
    // Read up to one byte past the limit: a file that grows meanwhile is still caught.
    const QByteArray data = file.read(kMaxProgramBytes + 1);
    if (data.size() > kMaxProgramBytes)
        throw HankoError(QStringLiteral("%1 は大きすぎます（%2 MB まで）").arg(path).arg(kMaxProgramBytes / (1024 * 1024)));
    return splitProgramLines(data);
}

QStringList splitProgramLines(const QByteArray &data)
{
    QStringList lines;
    qsizetype start = 0;
    // Empty lines within the file are kept, so an index in the list plus one is the line number in
    // the file. For "G0\r\nG1" the first piece is 3 bytes long, and dropping the CR leaves "G0".
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        qsizetype length = end - start;
        if (length > 0 && data.at(start + length - 1) == '\r')
            --length;
        lines.append(QString::fromLatin1(data.constData() + start, length));
        start = end + 1;
    }
    return lines;
}

QString quotedLine(const QString &line, int max)
{
    QString out;
    // max counts characters of the source line; the result can be longer, since a tab alone
    // becomes the four characters "\x09".
    const qsizetype n = qMin<qsizetype>(line.size(), max);
    out.reserve(n + 8);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line.at(i).unicode();
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            out += line.at(i);
    }
    if (line.size() > max)
        out += QStringLiteral("…");
    return out;
}

} // namespace hanko
