/*
 * Keeps the engraving origin as text in a three-line file and builds the G-code that mounts the
 * material from it. Saving and loading share one check, originValueProblem, so a field refused on
 * one side is refused on the other too. The values stay strings and are never converted to
 * floating point, so no rounding creeps in between what was typed and what the controller reads.
 * mountingLine does no checking of its own and takes its fields as already valid.
 */
#include "machine/origin_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "base/hanko_error.h"
#include "base/data_folder.h"

namespace hanko {

QString originPath() { return dataDir() + QStringLiteral("/homeposition.dat"); }

bool validOriginValue(const QString &text)
{
    // Plain decimals only: the controller reads no exponents, "inf" or "nan".
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // Blanks around the number count neither towards the length nor against the form. "5." and
    // ".5" pass; an empty field or a lone "." fails, since a digit is required.
    return text.trimmed().size() <= kOriginValueChars && form.match(text.trimmed()).hasMatch();
}

QString originValueProblem(const QString &text)
{
    if (validOriginValue(text))
        return {};
    // Called too long only when its first 12 characters are themselves valid: thirteen digits are
    // "too long", thirteen letters are "not a number".
    if (validOriginValue(text.trimmed().left(kOriginValueChars)) && text.trimmed().size() > kOriginValueChars)
        return QStringLiteral("彫刻原点「%1…」は長すぎます（%2文字まで）").arg(text.trimmed().left(kOriginValueChars)).arg(kOriginValueChars);
    return QStringLiteral("彫刻原点「%1」は数値ではありません").arg(text);
}

void saveOrigin(const Origin &origin)
{
    // All three fields are checked before the file is opened, so a bad one leaves the saved origin
    // untouched.
    for (const QString *v : {&origin.x, &origin.y, &origin.z})
        if (const QString problem = originValueProblem(*v); !problem.isEmpty())
            throw HankoError(problem);
    // QSaveFile writes to a temporary file and replaces the old one only in commit(). A failed
    // write also makes commit() fail, which is why the result of write() is not looked at.
    QSaveFile file(dataFilePath(QStringLiteral("homeposition.dat")));
    if (!file.open(QIODevice::WriteOnly))
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(originPath(), file.errorString()));
    const QString text = origin.x + QStringLiteral("\r\n") + origin.y + QStringLiteral("\r\n") + origin.z + QStringLiteral("\r\n");
    file.write(text.toLatin1());
    if (!file.commit())
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(originPath(), file.errorString()));
}

std::optional<Origin> loadOrigin()
{
    QFile file(originPath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(originPath(), file.errorString()));
    QList<QByteArray> lines = file.read(4096).split('\n');
    for (QByteArray &l : lines)
        l = l.trimmed();
    // The CR LF after the third line leaves an empty fourth piece, dropped here. An empty line
    // between values stays and is then refused as not a number.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString bad = QStringLiteral("原点ファイル %1 の内容が正しくありません").arg(originPath());
    if (lines.size() < 3)
        throw HankoError(bad + QStringLiteral("（3行必要です）"));
    // Lines after the third are ignored.
    Origin o{QString::fromLatin1(lines[0]), QString::fromLatin1(lines[1]), QString::fromLatin1(lines[2])};
    for (const QString *v : {&o.x, &o.y, &o.z})
        if (const QString problem = originValueProblem(*v); !problem.isEmpty())
            throw HankoError(bad + QStringLiteral("（") + problem + QStringLiteral("）"));
    return o;
}

// "-" + text as one number: "20" gives "-20", "-3" gives "3" (not "--3",
// which the controller refuses, leaving the old origin in force).
static QString negated(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')))
        return t.mid(1);
    // A plus sign is replaced, not prefixed: "+3" gives "-3", where "-+3" would not be a number.
    if (t.startsWith(QLatin1Char('+')))
        return QLatin1Char('-') + t.mid(1);
    return QLatin1Char('-') + t;
}

QString mountingLine(const Origin &origin)
{
    // Trimmed: blanks the controller does not skip (a no-break space) would
    // make the whole line unreadable.
    return QStringLiteral("G92 X") + negated(origin.x) + QStringLiteral(" Y") + negated(origin.y) + QStringLiteral("Z") +
           origin.z.trimmed();
}

QStringList mountingProgram(const Origin &origin)
{
    // The order matters: G92 names the spot where the machine stands, so it must follow homing
    // directly. With X "20" and Z "1" that spot becomes X-20 Z1, so X0 lies 20 further on and Z0
    // lies 1 lower. Z comes last so that the tool is lowered only once it is over the origin.
    return {QStringLiteral("$H"), mountingLine(origin), QStringLiteral("G0 X0 Y0"), QStringLiteral("G0 Z0")};
}

} // namespace hanko
