/*
 * Builds a laser program that traces the material's outline, a square or a circle made of short
 * chords, centred on X0 Y0. The settings are validated first, then the corners are listed as a
 * closed path and written out as G1 moves at the framing power.
 */
#include "nc/laser_framing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "nc/laser_program.h"
#include "nc/laser_settings.h"
#include "nc/nc_number.h"

namespace hanko {

namespace {

QString point(double x, double y) { return QStringLiteral("X") + ncNumber(x) + QStringLiteral(" Y") + ncNumber(y); }

} // namespace

void validate(const LaserFramingSettings &s)
{
    checkLaserSetting(s.sizeMm, 0, 200, false, "印材の大きさ(mm)");
    checkLaserSetting(s.powerPercent, 0, 100, false, "照らす出力(%)");
    checkLaserSetting(s.maxS, 0, 100000, false, "最大出力 S ($30)");
    checkLaserSetting(s.feed, 0, 100000, false, "照らす送り速度");
}

// At least 1, so a small share does not round down to no beam: 0.1 % of 255 is 0.255, which would
// round to 0.
int framingPower(const LaserFramingSettings &s) { return std::max(1, roundToInt(s.maxS * s.powerPercent / 100)); }

QStringList buildFramingProgram(const LaserFramingSettings &s)
{
    validate(s);
    const double r = s.sizeMm / 2;
    std::vector<std::pair<double, double>> corners;
    if (s.square) {
        corners = {{-r, -r}, {r, -r}, {r, r}, {-r, r}, {-r, -r}};
    } else {
        // Chords cover at most 0.5 mm of arc: a radius of 10 mm gives 62.83 / 0.5, rounded up to
        // 126. Small circles still get 24.
        const int n = std::max(24, static_cast<int>(std::ceil(2 * std::numbers::pi * r / 0.5)));
        for (int i = 0; i <= n; ++i) {
            // The modulo makes the last point use angle 0 again, so the path closes on exactly the
            // first point's coordinates.
            const double a = 2 * std::numbers::pi * (i % n) / n;
            corners.emplace_back(r * std::cos(a), r * std::sin(a));
        }
    }
    const QString S = QStringLiteral(" S") + QString::number(framingPower(s));
    QStringList out;
    // M5 precedes the rapid move to the first corner, and M4 starts at S0, so the beam gets power
    // only with the S word of the G1 moves.
    out << laserProgramMark(QStringLiteral("frame")) << QStringLiteral("G21 G90 G94") << QStringLiteral("M5 S0")
        << QStringLiteral("G0 ") + point(corners[0].first, corners[0].second)
        << QStringLiteral("F") + generalNumber(s.feed) << QStringLiteral("M4 S0");
    for (size_t i = 1; i < corners.size(); ++i)
        out << QStringLiteral("G1 ") + point(corners[i].first, corners[i].second) + S;
    // The beam goes off before the rapid move back to the centre, which would otherwise cross the
    // material lit.
    out << QStringLiteral("M5 S0") << QStringLiteral("G0 X0 Y0");
    return out;
}

} // namespace hanko
