#pragma once
#include <QStringList>
#include <vector>

#include "document/seal_document.h"
#include "nc/laser_settings.h"

namespace hanko {

// The first line of every laser program hanko writes, a comment: what tells
// a laser program from a spindle's before it is sent (isLaserProgram).
QString laserProgramMark(const QString &what);

// The share of the set power (0..1) each design cell is burned with, row-major
// over the bitmap's size: for a seal the carving plane's cells at full power;
// for a stamp the material's background, the power rising from nothing at
// the edge of what stands to full power rampMm away from it (the shoulder).
struct LaserPowerMap {
    int W = 0, H = 0;
    std::vector<double> share;
    double at(int col, int row) const { return share[static_cast<size_t>(row) * W + col]; }
};
LaserPowerMap laserPowerMap(const SealDesign &design, const LaserSettings &s, double cellMm);

// The mm a controller needs to reach feed (mm/min) from rest at accel (mm/s²),
// rounded up to the thousandths the program writes, plus their rounding.
double laserOverscanMm(double feed, double accel);

// The laser program of the design: raster lines along the design's rows (on
// the spindle program's plane, angle and mirroring), every other one backwards;
// each line a G1 run at the feed, the power in S words under M4, and S0 over
// gaps and over an overscan at each end; G0 between lines with the laser off.
// The program opens with laserProgramMark() and ends, as every stop leaves
// it, with the laser off. Validates the settings first and throws HankoError.
QStringList buildLaserProgram(const SealDesign &design, const LaserSettings &s);

} // namespace hanko
