#pragma once
#include <QString>
#include <optional>

namespace hanko {

// The material's face as the simulator sees it, in machine coordinates: the
// height at one machine X/Y point, a tilt along each axis and a bow (how far
// the face drops at a distance from that point; negative: a dish). The
// default lies far below any travel, so nothing touches it.
struct SimulatedFace {
    double z = -1000;       // machine Z of the face at (x, y)
    double x = 0, y = 0;
    double tiltXDegrees = 0; // rising towards +X
    double tiltYDegrees = 0; // rising towards +Y
    double bowMm = 0;        // dropped at bowRadiusMm from (x, y)
    double bowRadiusMm = 10;

    double heightAt(double px, double py) const;
    // How far a straight move from `from` to `to` is below the face (negative:
    // above) at the fraction t of its way: c0 + c1·t + c2·t², as the face is a
    // plane with a parabolic bow.
    struct Depth {
        double c0 = 0, c1 = 0, c2 = 0;
        double at(double t) const { return c0 + (c1 + c2 * t) * t; }
    };
    Depth depthAlong(const double from[3], const double to[3]) const;
    bool operator==(const SimulatedFace &) const = default;
};

// The deepest point of one move below the face: where, and how deep (mm).
struct CutDepthSample {
    double x = 0, y = 0; // machine X/Y
    double depth = 0;
};

// "Z[,TILTX,TILTY[,BOW[,RADIUS]]][@X,Y]", e.g. "-21.5,0.4,0,0.01@20,20":
// nullopt for a text that does not read.
std::optional<SimulatedFace> readSimulatedFace(const QString &text);
// The text readSimulatedFace reads back.
QString simulatedFaceText(const SimulatedFace &face);

} // namespace hanko
