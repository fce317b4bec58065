#include "nc/nc_number.h"

#include <cmath>
#include <cstdint>

#include "base/hanko_error.h"
#include "document/rounding.h"

namespace hanko {

QString ncNumber(double mm)
{
    // Integer thousandths, written with the point three places from the
    // right: the same text as printing n / 1000 in general format, without
    // a second rounding step.
    const double thousandths = roundEven(mm * 1000);
    // Outside the 64-bit count (or not a number) the conversion has no
    // defined result; only an absurd diameter gets there.
    if (!(thousandths >= -9223372036854775808.0 && thousandths < 9223372036854775808.0))
        throw HankoError(QStringLiteral("座標が大きすぎて NC プログラムに書けません (%1 mm)。印材直径を確かめてください。")
                             .arg(generalNumber(mm)));
    const auto n = static_cast<int64_t>(thousandths);
    const uint64_t a = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
    QString text = n < 0 ? QStringLiteral("-") : QString();
    text += QString::number(a / 1000);
    QString frac = QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
    while (frac.size() > 1 && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    text += QLatin1Char('.');
    text += frac;
    return text;
}

QString generalNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return QString::fromLatin1(std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF"));
    // 15 significant digits as d.dddddddddddddde±x, then placed.
    // QString::number ignores the process locale (a decimal comma would break this).
    const QString s = QString::number(v, 'e', 14);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(e + 1).toInt();
    const bool negative = s.startsWith(QLatin1Char('-'));
    QString digits = s.left(e).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (exponent >= 15 || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        out = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace hanko
