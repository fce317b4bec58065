#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace hanko {

// What the laser burns away.
enum class LaserKind {
    Seal,  // 印鑑（木・角）: what the spindle would cut
    Stamp, // スタンプ（ゴム）: the background, the letters and the frame left standing
};

// The caption of a kind, and the kind of a caption or of the command line's word ("seal", "stamp").
QString laserKindCaption(LaserKind kind);
std::optional<LaserKind> laserKindFromText(const QString &text);

// The settings of a laser program on a GRBL 1.1 controller in laser mode ($32=1).
struct LaserSettings {
    QString diameter = QStringLiteral("10"); // mm, as the spindle program's 印材直径
    QString angle = QStringLiteral("0");     // degrees, as the spindle program's
    bool mirror = false;                     // as the spindle program's
    LaserKind kind = LaserKind::Seal;
    double powerPercent = 100; // of the controller's $30
    double maxS = 1000;        // the controller's $30: S of full power
    double feed = 1000;        // mm/min along the raster lines
    int intervalCells = 1;     // raster lines this many design cells apart
    int passes = 1;
    double zStepMm = 0;        // the head goes this much lower each pass (0: stays)
    double rampMm = 0.4;       // stamp: the power falls off over this width next to what stands
    double accel = 500;        // mm/s², the controller's $120: how long the overscan must be
    bool operator==(const LaserSettings &) const = default;
};

// Throws HankoError naming the setting when a value is out of its range.
void validate(const LaserSettings &s);

// Throws HankoError naming the setting (label) unless v lies above low (or at
// it, when lowIncluded) and at most high: the range check of every laser setting.
void checkLaserSetting(double v, double low, double high, bool lowIncluded, const char *label);

} // namespace hanko
