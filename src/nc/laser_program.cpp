/*
 * Turns a design into GRBL raster moves in two stages. laserPowerMap gives each cell a share of
 * full power; for a stamp that share grows with the distance to the nearest stroke or frame cell.
 * buildLaserProgram averages the shares over the rows one raster line covers, rounds them to S
 * words and joins neighbouring columns of equal S into one move. The settings must be validated
 * before that arithmetic: it divides by accel, and a row step of 0 would never finish.
 */
#include "nc/laser_program.h"

#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "nc/carving_plane.h"
#include "nc/carving_walk.h"
#include "nc/nc_number.h"
#include "nc/nc_program.h"

namespace hanko {

namespace {

// Distance in cells from each cell to the nearest standing one: exact up to
// reach, more than reach beyond it. A column pass, then a row pass over the
// columns within reach.
std::vector<double> distanceToStanding(const std::vector<uint8_t> &standing, int W, int H, int reach)
{
    // One past reach means nothing near: with reach 2 an empty column holds 3, so its cells still
    // compare as farther than reach.
    const int far = reach + 1;
    std::vector<int> down(static_cast<size_t>(W) * H, far);
    for (int x = 0; x < W; ++x) {
        // Starts far enough above the grid that y - last is already far at row 0, so a column
        // reads far until a standing cell is met.
        int last = -far;
        for (int y = 0; y < H; ++y) {
            if (standing[static_cast<size_t>(y) * W + x])
                last = y;
            down[static_cast<size_t>(y) * W + x] = std::min(far, y - last);
        }
        // The upward sweep mirrors this from below the grid; the smaller of both sweeps is the
        // distance within the column.
        last = H - 1 + far;
        for (int y = H - 1; y >= 0; --y) {
            if (standing[static_cast<size_t>(y) * W + x])
                last = y;
            int &d = down[static_cast<size_t>(y) * W + x];
            d = std::min(d, last - y);
        }
    }
    std::vector<double> out(static_cast<size_t>(W) * H, far);
    for (int y = 0; y < H; ++y) {
        const int *row = &down[static_cast<size_t>(y) * W];
        for (int x = 0; x < W; ++x) {
            // The cap for cells with nothing in reach, whose result is then exactly far. A column
            // 3 cells aside whose nearest standing cell is 4 rows off gives 9 + 16 = 25, a
            // distance of 5.
            int best = far * far;
            for (int dx = -std::min(reach, x); dx <= std::min(reach, W - 1 - x); ++dx)
                best = std::min(best, dx * dx + row[x + dx] * row[x + dx]);
            out[static_cast<size_t>(y) * W + x] = std::sqrt(double(best));
        }
    }
    return out;
}

// "G1 X.. Y.. S.." of a point on a raster line, in the unrotated frame (mm).
QString burnLine(const carving::Geometry &g, double x, double y, int S)
{
    return QStringLiteral("G1 ") + g.pointText(x, y) + QStringLiteral(" S") + QString::number(S);
}

} // namespace

QString laserProgramMark(const QString &what)
{
    return QStringLiteral("(LASER %1: GRBL laser mode $32=1, M4)").arg(what);
}

// A seal needs no distances, so it returns early with shares of 0 or 1 only. Cells off the
// material, and a stamp's standing cells, keep the 0 they were filled with.
LaserPowerMap laserPowerMap(const SealDesign &design, const LaserSettings &s, double cellMm)
{
    LaserPowerMap map;
    map.W = std::min(design.bitmap.width(), kPlaneSide);
    map.H = std::min(design.bitmap.height(), kPlaneSide);
    const int W = map.W, H = map.H;
    map.share.assign(static_cast<size_t>(W) * H, 0.0);
    if (s.kind == LaserKind::Seal) {
        const BytePlane carving = carvingPlane(design);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                map.share[static_cast<size_t>(y) * W + x] = carving.at(x, y) ? 1.0 : 0.0;
        return map;
    }
    std::vector<uint8_t> standing(static_cast<size_t>(W) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            standing[static_cast<size_t>(y) * W + x] = design.strokes.at(x, y) || design.frame.at(x, y);
    const double rampCells = s.rampMm / cellMm;
    // Rounded up so that every distance below the ramp's width is exact. The bound of W + H keeps
    // the conversion to int in range when cells are tiny, and no two cells of the grid lie farther
    // apart.
    const int reach = static_cast<int>(std::min(std::ceil(rampCells), double(W + H)));
    const std::vector<double> distance = distanceToStanding(standing, W, H, reach);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t p = static_cast<size_t>(y) * W + x;
            if (standing[p] || !design.material.at(x, y))
                continue;
            // With a ramp of 0.4 mm and cells of 0.05 mm the ramp is 8 cells, so a cell 2 away
            // gets 0.25 and one 8 or more away gets 1. A ramp of 0 would divide by zero, so it
            // means full power right up to the edge.
            map.share[p] = rampCells > 0 ? std::min(1.0, distance[p] / rampCells) : 1.0;
        }
    }
    return map;
}

// The distance is v² / (2a) with v in mm/s. At 1000 mm/min and 500 mm/s², v is 16.67 and the
// distance 0.2778 mm, which becomes 0.278 and then 0.280.
double laserOverscanMm(double feed, double accel)
{
    const double v = feed / 60;
    // Two thousandths more: the written end points are each rounded to one.
    return std::ceil(v * v / (2 * accel) * 1000) / 1000 + 0.002;
}

QStringList buildLaserProgram(const SealDesign &design, const LaserSettings &s)
{
    validate(s);
    const int W = design.bitmap.width(), H = design.bitmap.height();
    if (W != H || H <= 2 * carving::kMargin)
        throw HankoError(QStringLiteral("レーザー加工ができる図案ではありません。"));
    NcSettings placement;
    // The same frame adjustment as the spindle program's, so both programs give the design the
    // same size.
    placement.diameter = diameterInForce(s.diameter, design.hasFrame(), H);
    placement.angle = s.angle.trimmed();
    placement.mirror = s.mirror;
    const carving::Geometry g = carving::geometry(W, H, placement);
    // The step can be negative, but the ramp needs a plain cell size.
    const double cellMm = std::fabs(g.stpy);
    const LaserPowerMap map = laserPowerMap(design, s, cellMm);
    const double fullS = s.maxS * s.powerPercent / 100;
    const double overscan = laserOverscanMm(s.feed, s.accel);
    const int k = s.intervalCells;

    // Each raster line: the S of every column, the mean of the rows it covers.
    struct Raster {
        double y;
        std::vector<int> S;
        // Outermost columns with S above 0. They start as W and -1, so an empty line is known by
        // last staying below 0.
        int first, last;
    };
    std::vector<Raster> rasters;
    for (int row = 0; row < H; row += k) {
        const int rows = std::min(k, H - row);
        // y is the middle of the rows covered: rows 0 and 1 of a 200-row design give (0 + 1 - 100)
        // steps. The last line may cover fewer than k rows, so both its middle and its mean use
        // rows, not k.
        Raster r{(row + rows / 2.0 - H / 2.0) * g.stpy, std::vector<int>(static_cast<size_t>(W), 0), W, -1};
        for (int col = 0; col < W; ++col) {
            double sum = 0;
            for (int j = row; j < row + rows; ++j)
                sum += map.at(col, j);
            // Where a line covers one burned and one empty row at a full S of 1000, this gives
            // 500. A share small enough to round to 0 counts as a gap.
            const int S = roundToInt(fullS * (sum / rows));
            r.S[static_cast<size_t>(col)] = S;
            if (S > 0) {
                r.first = std::min(r.first, col);
                r.last = col;
            }
        }
        if (r.last >= 0)
            rasters.push_back(std::move(r));
    }

    QStringList out;
    // The mark says what kind it burns, so what reads the program back knows what should print.
    out << laserProgramMark(s.kind == LaserKind::Stamp ? QStringLiteral("stamp") : QStringLiteral("burn"));
    // F is modal, so this one word holds for every G1 below. M4 is entered at S0 and the laser
    // stays dark until a run sets its own S.
    out << QStringLiteral("G21 G90 G94") << QStringLiteral("M5 S0") << QStringLiteral("F") + generalNumber(s.feed)
        << QStringLiteral("M4 S0");
    // Left edge of a column, in the unrotated frame (negative steps when mirrored).
    auto edge = [&](int col) { return (col - W / 2.0) * g.stpx; };
    // Each pass repeats the same lines lower by zStepMm: with 0.5 mm the third pass runs at Z-1.0.
    for (int pass = 0; pass < s.passes; ++pass) {
        out << QStringLiteral("G0 Z") + ncNumber(0.0 - pass * s.zStepMm);
        for (size_t i = 0; i < rasters.size(); ++i) {
            const Raster &r = rasters[i];
            // Counts the lines kept, not the design's rows, so the direction still alternates
            // across dropped empty rows.
            const bool forward = i % 2 == 0;
            const int step = forward ? 1 : -1;
            const int from = forward ? r.first : r.last, to = forward ? r.last : r.first;
            // The edge a column's run ends at, going this way.
            auto endOf = [&](int col) { return forward ? edge(col + 1) : edge(col); };
            const double start = forward ? edge(from) : edge(from + 1), stop = endOf(to);
            // Taken from the coordinates, not from forward, because mirroring makes the steps
            // negative and swaps the two.
            const double dir = stop > start ? 1 : -1;
            out << QStringLiteral("G0 ") + g.pointText(start - dir * overscan, r.y);
            // The run-up at S0: the head reaches the feed before the first burned cell.
            out << burnLine(g, start, r.y, 0);
            int col = from;
            // Each turn writes one run of equal S. The S stands for the whole move, so S values
            // 500 500 0 500 become three moves, the middle one crossing the gap dark.
            while (col != to + step) {
                const int S = r.S[static_cast<size_t>(col)];
                int end = col;
                while (end != to && r.S[static_cast<size_t>(end + step)] == S)
                    end += step;
                out << burnLine(g, endOf(end), r.y, S);
                col = end + step;
            }
            // The head slows down here, past the last burned cell and with the power at 0.
            out << burnLine(g, stop + dir * overscan, r.y, 0);
        }
    }
    out << QStringLiteral("M5 S0") << QStringLiteral("G0 Z0.0") << QStringLiteral("G0 X0 Y0");
    return out;
}

} // namespace hanko
