#pragma once
#include <QStringList>

namespace hanko {

// 範囲を照らす: the laser traces the material's outline at a power too low to
// burn, so the user sees where the job will go before it burns.
struct LaserFramingSettings {
    double sizeMm = 10;        // the material's diameter, or a square's side
    bool square = false;
    double powerPercent = 1;   // of the controller's $30
    double maxS = 1000;        // the controller's $30
    double feed = 1000;        // mm/min round the outline
    bool operator==(const LaserFramingSettings &) const = default;
};

// Throws HankoError naming the setting when a value is out of its range.
void validate(const LaserFramingSettings &s);

// The S the outline is traced at: the share of $30, at least 1 so that it shows.
int framingPower(const LaserFramingSettings &s);

// The outline in the job's frame (centre 0,0; a circle as a polygon of
// segments at most 0.5 mm long, a square along the axes), once round in G1
// moves at the feed under M4, so the laser is lit only while the head moves:
// it starts off at the first corner and ends with "M5 S0" back at the centre.
// Opens with laserProgramMark(). Throws HankoError for bad settings.
QStringList buildFramingProgram(const LaserFramingSettings &s);

} // namespace hanko
