/*
 * Translates between the numbered error and alarm lines of the controller and their enums, in both
 * directions, and supplies the message for refusing to send in alarm.
 */
#include "machine/grbl_codes.h"

#include <QByteArray>

namespace hanko {

namespace {
std::optional<int> codeAfter(const QString &line, QLatin1String prefix)
{
    // The prefix must open the line and match in case; spaces around the number are allowed.
    // "error:9" gives 9, while "error:", "error:x" and "error:-1" give nullopt.
    if (!line.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const int n = line.mid(prefix.size()).trimmed().toInt(&ok);
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}
} // namespace

std::optional<GrblError> parseGrblError(const QString &line)
{
    if (const auto n = codeAfter(line, QLatin1String("error:")))
        return GrblError(*n);
    return std::nullopt;
}

std::optional<GrblAlarm> parseGrblAlarm(const QString &line)
{
    if (const auto n = codeAfter(line, QLatin1String("ALARM:")))
        return GrblAlarm(*n);
    return std::nullopt;
}

QByteArray grblErrorLine(GrblError code) { return "error:" + QByteArray::number(int(code)); }
QByteArray grblAlarmLine(GrblAlarm code) { return "ALARM:" + QByteArray::number(int(code)); }

QString alarmRefusalMessage()
{
    return QStringLiteral("機械がアラーム状態のため送信しません。停止やリセットのあとは位置が分からないので、"
                          "「機械原点」で原点復帰してください");
}

} // namespace hanko
