#include "machine/program_lines.h"

#include <QFile>

#include "document/hanko_error.h"

namespace hanko {

QStringList readProgramLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(path, file.errorString()));
    return splitProgramLines(file.readAll());
}

QStringList splitProgramLines(const QByteArray &data)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        QByteArray line = data.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromLatin1(line));
        start = end + 1;
    }
    return lines;
}

} // namespace hanko
