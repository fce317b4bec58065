/*
 * Models the material's face as a tilted plane with a parabolic bow, and reads and writes it as
 * text. heightAt() gives the height at one point and depthAlong() the same surface as a quadratic
 * along a move, so a change to the shape has to be made in both.
 */
#include "machine/simulated_face.h"

#include <QStringList>
#include <cmath>
#include <numbers>

namespace hanko {

double SimulatedFace::heightAt(double px, double py) const
{
    const double dx = px - x, dy = py - y;
    const double toRadians = std::numbers::pi / 180;
    double h = z + std::tan(tiltXDegrees * toRadians) * dx + std::tan(tiltYDegrees * toRadians) * dy;
    // The drop grows with the square of the distance: a bow of 0.01 at radius 10 lowers the face
    // by 0.0025 at 5 mm.
    if (bowMm != 0 && bowRadiusMm > 0)
        h -= bowMm * (dx * dx + dy * dy) / (bowRadiusMm * bowRadiusMm);
    return h;
}

SimulatedFace::Depth SimulatedFace::depthAlong(const double from[3], const double to[3]) const
{
    const double toRadians = std::numbers::pi / 180;
    const double a = std::tan(tiltXDegrees * toRadians), b = std::tan(tiltYDegrees * toRadians);
    const double k = bowMm != 0 && bowRadiusMm > 0 ? bowMm / (bowRadiusMm * bowRadiusMm) : 0;
    const double u = from[0] - x, v = from[1] - y;
    const double dx = to[0] - from[0], dy = to[1] - from[1], dz = to[2] - from[2];
    Depth d;
    d.c0 = heightAt(from[0], from[1]) - from[2];
    // The terms linear in t: the tilts' rise, the cross term from squaring (u + t·dx) and (v +
    // t·dy), less the tool's own climb.
    d.c1 = a * dx + b * dy - 2 * k * (u * dx + v * dy) - dz;
    // Negative for a positive bow, so the deepest point may lie inside the move; a dish is deepest
    // at an end.
    d.c2 = -k * (dx * dx + dy * dy);
    return d;
}

std::optional<SimulatedFace> readSimulatedFace(const QString &text)
{
    const QStringList at = text.split(QLatin1Char('@'));
    if (at.size() > 2)
        return std::nullopt;
    auto numbers = [](const QString &list) -> std::optional<std::vector<double>> {
        std::vector<double> out;
        for (const QString &word : list.split(QLatin1Char(','))) {
            bool ok = false;
            const double v = word.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(v))
                return std::nullopt;
            out.push_back(v);
        }
        return out;
    };
    const auto shape = numbers(at[0]);
    // One number, or the two tilts with it, and then the bow and its radius.
    if (!shape || shape->size() == 2 || shape->size() > 5)
        return std::nullopt;
    SimulatedFace face;
    const std::vector<double> &v = *shape;
    face.z = v[0];
    if (v.size() >= 3) {
        face.tiltXDegrees = v[1];
        face.tiltYDegrees = v[2];
        // Keeps each slope's tangent between -1 and 1, far from where it runs off to infinity.
        if (std::abs(face.tiltXDegrees) >= 45 || std::abs(face.tiltYDegrees) >= 45)
            return std::nullopt;
    }
    if (v.size() >= 4)
        face.bowMm = v[3];
    if (v.size() == 5) {
        if (v[4] <= 0)
            return std::nullopt;
        face.bowRadiusMm = v[4];
    }
    if (at.size() == 2) {
        const auto point = numbers(at[1]);
        if (!point || point->size() != 2)
            return std::nullopt;
        face.x = (*point)[0];
        face.y = (*point)[1];
    }
    return face;
}

QString simulatedFaceText(const SimulatedFace &face)
{
    auto n = [](double v) { return QString::number(v, 'g', 12); };
    QString text = n(face.z) + QLatin1Char(',') + n(face.tiltXDegrees) + QLatin1Char(',') + n(face.tiltYDegrees);
    // A radius other than the default is written even without a bow, so that the face read back
    // keeps it.
    if (face.bowMm != 0 || face.bowRadiusMm != SimulatedFace{}.bowRadiusMm)
        text += QLatin1Char(',') + n(face.bowMm) + QLatin1Char(',') + n(face.bowRadiusMm);
    return text + QLatin1Char('@') + n(face.x) + QLatin1Char(',') + n(face.y);
}

} // namespace hanko
