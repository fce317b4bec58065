/*
 * Reads numbered controller settings and lays them over the defaults of ControllerSettings. A file
 * goes as text to fromListing(), which parses its lines, refuses bad timing values and then leaves
 * the assignment to fromMap(). Called directly, fromMap() is lenient and keeps the default
 * instead. Both use one table that ties a key to its member and range, so a new timing setting
 * needs a row there.
 */
#include "machine/controller_settings.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "base/hanko_error.h"

namespace hanko {

namespace {

// Where each timing setting lives, and what range a real machine can have.
struct Slot {
    int key;
    // Either scalar or axis is set and the other is null; index counts only with axis.
    double ControllerSettings::*scalar;
    double (ControllerSettings::*axis)[3];
    int index;
    double low, high;
};

// Zero is accepted for $11 alone; the per-axis settings start at 0.001.
const Slot kSlots[] = {
    {11, &ControllerSettings::junctionDeviation, nullptr, 0, 0, 100},
    {100, nullptr, &ControllerSettings::stepsPerMm, 0, 1e-3, 1e6},
    {101, nullptr, &ControllerSettings::stepsPerMm, 1, 1e-3, 1e6},
    {102, nullptr, &ControllerSettings::stepsPerMm, 2, 1e-3, 1e6},
    {110, nullptr, &ControllerSettings::maxRate, 0, 1e-3, 1e7},
    {111, nullptr, &ControllerSettings::maxRate, 1, 1e-3, 1e7},
    {112, nullptr, &ControllerSettings::maxRate, 2, 1e-3, 1e7},
    {120, nullptr, &ControllerSettings::acceleration, 0, 1e-3, 1e6},
    {121, nullptr, &ControllerSettings::acceleration, 1, 1e-3, 1e6},
    {122, nullptr, &ControllerSettings::acceleration, 2, 1e-3, 1e6},
};

double &field(ControllerSettings &s, const Slot &slot)
{
    return slot.scalar ? s.*slot.scalar : (s.*slot.axis)[slot.index];
}

bool inRange(const Slot &slot, double v) { return std::isfinite(v) && v >= slot.low && v <= slot.high; }

} // namespace

ControllerSettings ControllerSettings::fromMap(const QMap<int, QString> &values)
{
    ControllerSettings s;
    for (const Slot &slot : kSlots) {
        const auto it = values.constFind(slot.key);
        if (it == values.cend())
            continue;
        bool ok = false;
        const double v = it.value().trimmed().toDouble(&ok);
        if (ok && inRange(slot, v))
            field(s, slot) = v;
    }
    if (const auto it = values.constFind(32); it != values.cend())
        s.laserMode = it.value().trimmed().toDouble() != 0;
    return s;
}

ControllerSettings ControllerSettings::fromListing(const QString &text)
{
    // Matching stops after the value, so "$120=10.000 (mm/s²)" yields 120 and "10.000". The value
    // pattern also lets through text such as "1-2", which the number check below refuses for the
    // timing settings.
    static const QRegularExpression line(QStringLiteral(R"(^\s*\$(\d{1,4})\s*=\s*([-+0-9.eE]+))"));
    QMap<int, QString> values;
    for (const QString &l : text.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        // When a key is listed twice, the later line replaces the earlier one.
        if (m.hasMatch())
            values.insert(m.captured(1).toInt(), m.captured(2));
    }
    if (values.isEmpty())
        throw HankoError(QStringLiteral("コントローラの設定（$$ の一覧）が見つかりません"));
    // Checked before fromMap(), which would silently fall back to the default for the same bad
    // value.
    for (const Slot &slot : kSlots) {
        const auto it = values.constFind(slot.key);
        if (it == values.cend())
            continue;
        bool ok = false;
        const double v = it.value().toDouble(&ok);
        if (!ok || !inRange(slot, v))
            throw HankoError(QStringLiteral("設定 $%1=%2 は使えない値です").arg(slot.key).arg(it.value()));
    }
    return fromMap(values);
}

ControllerSettings ControllerSettings::fromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("設定ファイル %1 を開けません").arg(path));
    // A listing is a few hundred bytes; anything far larger is not one.
    constexpr qint64 kMaxBytes = 64 * 1024;
    if (f.size() > kMaxBytes)
        throw HankoError(QStringLiteral("設定ファイル %1 が大きすぎます").arg(path));
    return fromListing(QString::fromLatin1(f.read(kMaxBytes)));
}

ControllerSettings ControllerSettings::withAcceleration(double a) const
{
    ControllerSettings s = *this;
    for (double &v : s.acceleration)
        v = a;
    return s;
}

bool ControllerSettings::operator==(const ControllerSettings &o) const
{
    // Values are compared exactly, without a tolerance. A field added to the struct must be
    // compared here too, or differing settings count as equal.
    for (int i = 0; i < 3; ++i)
        if (stepsPerMm[i] != o.stepsPerMm[i] || maxRate[i] != o.maxRate[i] || acceleration[i] != o.acceleration[i])
            return false;
    return junctionDeviation == o.junctionDeviation && laserMode == o.laserMode;
}

} // namespace hanko
