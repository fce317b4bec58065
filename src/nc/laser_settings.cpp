/*
 * Translates the laser kind to and from text and checks laser settings. The range check is shared:
 * the test grid's settings pass through it too, so limits and messages behave alike.
 */
#include "nc/laser_settings.h"

#include <cmath>

#include "base/hanko_error.h"
#include "nc/nc_number.h"
#include "nc/nc_settings.h"

namespace hanko {

QString laserKindCaption(LaserKind kind)
{
    return kind == LaserKind::Stamp ? QStringLiteral("スタンプ（ゴム）") : QStringLiteral("印鑑（木・角）");
}

// Both forms must match exactly, without trimming or case folding; other text gives nullopt and
// not an error.
std::optional<LaserKind> laserKindFromText(const QString &text)
{
    for (const LaserKind k : {LaserKind::Seal, LaserKind::Stamp})
        if (text == laserKindCaption(k))
            return k;
    if (text == QStringLiteral("seal"))
        return LaserKind::Seal;
    if (text == QStringLiteral("stamp"))
        return LaserKind::Stamp;
    return std::nullopt;
}

void checkLaserSetting(double v, double low, double high, bool lowIncluded, const char *label)
{
    // The finite test turns away NaN and infinities. An excluded low end suits values that must
    // not be 0, such as the feed, while a ramp of 0 passes.
    const bool ok = std::isfinite(v) && (lowIncluded ? v >= low : v > low) && v <= high;
    if (!ok)
        throw HankoError(QStringLiteral("%1 は %2%3 %4 以下の数にしてください: %5")
                             .arg(QString::fromUtf8(label), generalNumber(low),
                                  lowIncluded ? QStringLiteral(" 以上") : QStringLiteral(" より大きく"),
                                  generalNumber(high), generalNumber(v)));
}

void validate(const LaserSettings &s)
{
    // Called only for its exception; the number is worked out again when the program is built.
    parseDiameter(s.diameter);
    bool ok = false;
    const double angle = s.angle.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(angle) || std::fabs(angle) > 360)
        throw HankoError(QStringLiteral("彫刻角度は -360 から 360 までの数にしてください: \"%1\"").arg(s.angle));
    checkLaserSetting(s.powerPercent, 0, 100, false, "レーザー出力(%)");
    checkLaserSetting(s.maxS, 0, 100000, false, "最大出力 S ($30)");
    checkLaserSetting(s.feed, 0, 100000, false, "送り速度");
    checkLaserSetting(s.intervalCells, 1, 20, true, "ライン間隔(画素)");
    checkLaserSetting(s.passes, 1, 100, true, "パス数");
    checkLaserSetting(s.zStepMm, 0, 5, true, "パスごとの Z 送り");
    checkLaserSetting(s.rampMm, 0, 5, true, "肩の幅");
    checkLaserSetting(s.accel, 0, 1e6, false, "加速度");
}

} // namespace hanko
