/*
 * Replays a laser program line by line through a GrblParser in laser mode and burns its powered
 * moves into a height map of the design. Moves are first swept into a map for the current raster
 * line, and endLine adds that map to the face at a rapid, at a flow effect and at the end. The
 * print is predicted from the face after the last line is in.
 */
#include "machine/laser_simulation.h"

#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "machine/grbl_codes.h"
#include "machine/grbl_parser.h"
#include "nc/carving_walk.h"
#include "nc/nc_number.h"
#include "nc/nc_program.h"

namespace hanko {

void validate(const LaserSpot &spot)
{
    const bool ok = std::isfinite(spot.diameterMm) && spot.diameterMm >= 0.001 && spot.diameterMm <= 10 &&
                    std::isfinite(spot.depthMm) && spot.depthMm >= 0 && spot.depthMm <= 10 &&
                    std::isfinite(spot.referenceFeed) && spot.referenceFeed > 0;
    if (!ok)
        throw HankoError(QStringLiteral("レーザーのスポット径 %1 mm・深さ %2 mm・基準速度 %3 は使えない値です")
                             .arg(generalNumber(spot.diameterMm), generalNumber(spot.depthMm),
                                  generalNumber(spot.referenceFeed)));
}

CutSimulation simulateLaser(const QStringList &program, const SealDesign &design, const LaserSettings &s,
                            const LaserSpot &spot)
{
    validate(s);
    validate(spot);
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    if (W != H || H <= 2 * carving::kMargin)
        throw HankoError(QStringLiteral("切削シミュレーションができる図案ではありません。"));
    // The placement has to be the one the program was made with, or its coordinates would not fall
    // on the design's pixels.
    NcSettings placement;
    placement.diameter = diameterInForce(s.diameter, design.hasFrame(), H);
    placement.angle = s.angle.trimmed();
    placement.mirror = s.mirror;
    const carving::Geometry g = carving::geometry(W, H, placement);

    CutSimulation sim;
    sim.W = W;
    sim.H = H;
    sim.pixelMm = std::abs(g.stpx);
    sim.face = HeightMap(W * kSimCellsPerPixel, H * kSimCellsPerPixel);
    const double cellMm = sim.cellMm();
    auto toCells = [&](double X, double Y, double &u, double &v) {
        // Turns the point by the placement's angle, then goes from millimetres to pixels to cells.
        // X0 Y0 lands in the middle of the bitmap at any angle.
        const double tx = X * g.cc + Y * g.sc, ty = -X * g.sc + Y * g.cc;
        u = (tx / g.stpx + W / 2.0) * kSimCellsPerPixel;
        v = (ty / g.stpy + H / 2.0) * kSimCellsPerPixel;
    };
    const CuttingTool beam{CutterKind::Flat, 0, spot.diameterMm};
    // The spot's radius in cells and one cell to spare, for the rows a move can touch beyond its
    // centre line.
    const double reach = spot.diameterMm / 2 / cellMm + 1;
    // One raster line burns into its own map: where its moves meet, the spot
    // is there once, not twice. Lines and passes then add up on the face.
    HeightMap line(sim.face.cols(), sim.face.rows());
    // A top above the bottom marks a line with nothing burnt yet, which endLine skips.
    double top = 1e300, bottom = -1e300;
    auto endLine = [&] {
        // The bounds keep the values within the range of int before the cast.
        if (top <= bottom)
            sim.face.addRows(line, static_cast<int>(std::max(-1.0, std::floor(top - reach))),
                             static_cast<int>(std::min(1e9, std::ceil(bottom + reach))));
        top = 1e300;
        bottom = -1e300;
    };

    GrblParser parser;
    parser.setLaserMode(true);
    for (qsizetype n = 0; n < program.size(); ++n) {
        const GrblRead read = readGrblLine(program[n]);
        std::optional<GrblError> error = read.error;
        GrblParser::Outcome o;
        if (!error) {
            o = parser.execute(read.block);
            error = o.error;
        }
        if (error)
            throw HankoError(QStringLiteral("%1 行目「%2」はコントローラが受け付けません (error:%3)")
                                 .arg(n + 1)
                                 .arg(program[n])
                                 .arg(static_cast<int>(*error)));
        for (const BlockEffect::Move &m : o.effect.moves) {
            // Only a rapid parts raster lines here. A move without power is skipped below but
            // leaves the line open.
            if (m.rapid) {
                endLine();
                continue;
            }
            // The negated tests also skip NaN, and a feed of 0 never reaches the division below.
            if (!(m.power > 0) || !(m.feed > 0))
                continue;
            double ax, ay, bx, by;
            toCells(m.from[0], m.from[1], ax, ay);
            toCells(m.to[0], m.to[1], bx, by);
            // With a depth of 0.1, S500 of a maxS of 1000 and twice the reference feed, this is
            // 0.1 × 0.5 × 0.5 = 0.025. Power is capped at full, but a slow feed may burn deeper
            // than depthMm.
            const double depth = spot.depthMm * std::min(1.0, m.power / s.maxS) * (spot.referenceFeed / m.feed);
            line.sweep(ax, ay, bx, by, depth, beam, cellMm);
            top = std::min({top, ay, by});
            bottom = std::max({bottom, ay, by});
        }
        if (o.effect.flow)
            endLine();
    }
    // A program need not end with a rapid, so the last line is added here.
    endLine();
    predictPrint(sim, design, s.kind == LaserKind::Stamp);
    return sim;
}

} // namespace hanko
