#pragma once
#include <QStringList>

#include "document/seal_document.h"
#include "machine/cut_simulation.h"
#include "nc/laser_settings.h"

namespace hanko {

// The laser as the simulation sees it: a round spot that burns everything
// under it as deep as the energy it leaves there. Under M4 the power follows
// the speed, so a move burns as deep over its whole length as at its feed.
struct LaserSpot {
    double diameterMm = 0.05;
    double depthMm = 0.1;        // one pass at full power ($30) and the reference feed
    double referenceFeed = 1000; // mm/min
    bool operator==(const LaserSpot &) const = default;
};

// Throws HankoError unless the spot is 0.001..10 mm wide and burns 0..10 mm deep at a positive feed.
void validate(const LaserSpot &spot);

// Replays a laser program as GRBL runs it in laser mode into the design's
// material: each G1, G2 or G3 move with power burns the spot's path to a
// depth in proportion to its S over s.maxS and to the reference feed over its
// own; lines and passes add up. s gives what the program was made with
// (diameter, angle, mirror, kind). The prediction is the seal's impression,
// or for a stamp what its standing letters and frame print. Throws HankoError
// for a line GRBL refuses or bad settings.
CutSimulation simulateLaser(const QStringList &program, const SealDesign &design, const LaserSettings &s,
                            const LaserSpot &spot = {});

} // namespace hanko
