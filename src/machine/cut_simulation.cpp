/*
 * Replays an NC program on a grid of cut depths and predicts the print the finished face would
 * give. simulateCut() converts each move to cell coordinates and sweeps the cutter along it, below
 * a flat face at height 0 or, through sweepOverFace(), below the stock's real face. The HeightMap
 * keeps the deepest cut per cell, so predictPrint() has to follow the sweeps; it fills the pixel
 * masks and has compare() build the report. The images read those depths and masks, while the text
 * lines need just the report or the depth levels.
 */
#include "machine/cut_simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "nc/carving_walk.h"
#include "nc/nc_number.h"
#include "nc/nc_program.h"
#include "nc/preview.h"

namespace hanko {

namespace {

constexpr int K = kSimCellsPerPixel;
constexpr double kMaxDepthMm = 50;
// Over a real face, moves are cut this short: the height of a face tilted
// 1° changes by less than 0.002 mm along one.
constexpr double kFaceSweepPieceMm = 0.1;

// Where lo <= k * x + m <= hi holds, intersected with [from, to].
void clipLinear(double k, double m, double lo, double hi, double &from, double &to)
{
    // With k at 0 the value is the same for every x: it either leaves the stretch alone or empties
    // it, and an end of minus infinity marks it empty.
    if (k == 0) {
        if (m < lo || m > hi)
            to = -std::numeric_limits<double>::infinity();
        return;
    }
    // A negative k turns the bounds round: k = -2, m = 4 with the range 0 to 2 gives 2 and 1,
    // swapped to the stretch 1 to 2.
    double a = (lo - m) / k, b = (hi - m) / k;
    if (a > b)
        std::swap(a, b);
    from = std::max(from, a);
    to = std::min(to, b);
}

} // namespace

// Moves the depths of some rows out of the other map: they are added here and zeroed there, so a
// second call adds nothing twice. The other map needs the same column count and at least these
// rows, because its cells are addressed with this map's cols_.
void HeightMap::addRows(HeightMap &from, int firstRow, int lastRow)
{
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    for (int j = firstRow; j <= lastRow; ++j) {
        float *to = &depth_[static_cast<size_t>(j) * cols_];
        float *add = &from.depth_[static_cast<size_t>(j) * cols_];
        for (int i = 0; i < cols_; ++i) {
            to[i] += add[i];
            add[i] = 0;
        }
    }
}

// Cuts the shape a tool leaves when moved straight from a to b at one depth. Positions are in
// cells, depth in mm. For each row it works out the stretch within reach, then sets each cell
// there by its distance from the move's centre line.
void HeightMap::sweep(double ax, double ay, double bx, double by, double depth, const CuttingTool &tool, double cellMm)
{
    // Written as a negation so that a NaN depth is turned away along with zero and negative ones.
    if (!(depth > 0) || cols_ == 0)
        return;
    const double R = tool.radiusAt(depth) / cellMm; // reach in cells
    const double R2 = R * R;
    // Within tipR of the axis the tool cuts to its full depth; beyond it the
    // cone rises by perCell mm each cell (a flat end mill has no cone).
    const double tipR = tool.kind == CutterKind::Flat ? R : tool.width / 2 / cellMm;
    // The angle is the full one between the cone's sides: at 90° the half angle's tangent is 1, so
    // the cut gets shallower by one cell's width for each cell further out.
    const double perCell = tool.kind == CutterKind::Flat ? 0 : cellMm / std::tan(tool.angleDeg / 2 * std::numbers::pi / 180);
    const double dx = bx - ax, dy = by - ay, L2 = dx * dx + dy * dy, L = std::sqrt(L2);
    // Clamped as doubles: a move far off the map must not overflow an int.
    const double top = std::max(0.0, std::floor(std::min(ay, by) - R - 0.5));
    const double bottom = std::min(rows_ - 1.0, std::ceil(std::max(ay, by) + R - 0.5));
    if (!(top <= bottom))
        return;
    const int j0 = static_cast<int>(top), j1 = static_cast<int>(bottom);
    const double inf = std::numeric_limits<double>::infinity();
    for (int j = j0; j <= j1; ++j) {
        const double cy = j + 0.5;
        // The row's stretch within reach: the two end discs and the band between them.
        double lo = inf, hi = -inf;
        for (const auto &[px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            // Half the chord of the disc at this row: with a reach of 5 cells and the row 3 away,
            // h is 16 and s is 4. A negative h means the row misses the disc.
            const double h = R2 - (cy - py) * (cy - py);
            if (h >= 0) {
                const double s = std::sqrt(h);
                lo = std::min(lo, px - s);
                hi = std::max(hi, px + s);
            }
        }
        if (L2 > 0) {
            double from = -inf, to = inf;
            // The first clip keeps points whose projection falls between the two ends, the second
            // those within R of the line through them. Both are left multiplied by L or L2, which
            // avoids a division. For a horizontal move the second has k = 0 and becomes a plain
            // test of the row's distance.
            clipLinear(dx, (cy - ay) * dy - ax * dx, 0, L2, from, to);
            clipLinear(-dy, dx * (cy - ay) + dy * ax, -R * L, R * L, from, to);
            if (from <= to) {
                lo = std::min(lo, from);
                hi = std::max(hi, to);
            }
        }
        // Cell i has its centre at i + 0.5, so a stretch from 2.3 to 5.6 takes cells 2 to 5. A row
        // out of reach still has infinite ends the wrong way round and is skipped by the next
        // test.
        const double left = std::max(0.0, std::ceil(lo - 0.5)), right = std::min(cols_ - 1.0, std::floor(hi - 0.5));
        if (!(left <= right))
            continue;
        const int i0 = static_cast<int>(left), i1 = static_cast<int>(right);
        float *row = &depth_[static_cast<size_t>(j) * cols_];
        const double py = cy - ay;
        for (int i = i0; i <= i1; ++i) {
            const double px = i + 0.5 - ax;
            // The nearest point of the move, as a fraction of its length. Clamping gives the round
            // ends, and a move of no length stays at t = 0, without dividing by zero.
            double t = L2 > 0 ? (px * dx + py * dy) / L2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = px - t * dx, ey = py - t * dy;
            const double d2 = ex * ex + ey * ey;
            if (d2 > R2)
                continue;
            // At depth 0.3 mm with a tip radius of 2 cells and 0.02 mm per cell, a cell 5 cells
            // from the axis is cut 0.3 - 3 * 0.02 = 0.24 mm deep.
            double cut = depth;
            if (d2 > tipR * tipR)
                cut = depth - (std::sqrt(d2) - tipR) * perCell;
            // Keeping the deeper value means that overlapping moves do not add up and their order
            // does not matter.
            if (cut > row[i])
                row[i] = static_cast<float>(cut);
        }
    }
}

namespace {

// Connected spots (8 neighbours) of the cells marked, largest first.
std::vector<CutSpot> spotsOf(std::vector<uint8_t> mark, int cols, int rows, const CutSimulation &sim, size_t keep)
{
    // Flood fill over the caller's marks, taken by value because the fill uses them up. The
    // explicit stack keeps a spot as large as the whole map from turning into deep recursion.
    std::vector<CutSpot> spots;
    std::vector<int> stack, cells;
    const double cellArea = sim.cellMm() * sim.cellMm();
    for (int start = 0; start < cols * rows; ++start) {
        if (!mark[start])
            continue;
        mark[start] = 0;
        stack.assign(1, start);
        cells.clear();
        double sumI = 0, sumJ = 0;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            cells.push_back(c);
            const int i = c % cols, j = c / cols;
            sumI += i + 0.5;
            sumJ += j + 0.5;
            for (int nj = std::max(j - 1, 0); nj <= std::min(j + 1, rows - 1); ++nj) {
                for (int ni = std::max(i - 1, 0); ni <= std::min(i + 1, cols - 1); ++ni) {
                    const int q = nj * cols + ni;
                    if (mark[q]) {
                        // Cleared when pushed, not when popped, so a cell reached from several
                        // neighbours enters the stack and the sums once.
                        mark[q] = 0;
                        stack.push_back(q);
                    }
                }
            }
        }
        // Located at its cell nearest its centre of mass: a ring's centre is not on it.
        const double n = static_cast<double>(cells.size()), mi = sumI / n, mj = sumJ / n;
        double best = std::numeric_limits<double>::infinity(), bi = mi, bj = mj;
        for (const int c : cells) {
            const double ci = c % cols + 0.5, cj = c / cols + 0.5;
            const double d = (ci - mi) * (ci - mi) + (cj - mj) * (cj - mj);
            if (d < best) {
                best = d;
                bi = ci;
                bj = cj;
            }
        }
        CutSpot s;
        s.areaMm2 = n * cellArea;
        s.col = bi / K;
        s.row = bj / K;
        // Millimetres count from the design's centre with Y upwards: for a 200 pixel side at 0.05
        // mm, column 120 and row 120 lie at X 1 and Y -1.
        s.xMm = (s.col - sim.W / 2.0) * sim.pixelMm;
        s.yMm = (sim.H / 2.0 - s.row) * sim.pixelMm;
        spots.push_back(s);
    }
    std::sort(spots.begin(), spots.end(), [](const CutSpot &a, const CutSpot &b) { return a.areaMm2 > b.areaMm2; });
    // Cut down after sorting, so the largest spots stay. The report's total areas are counted
    // apart from this list and still include the dropped ones.
    if (spots.size() > keep)
        spots.resize(keep);
    return spots;
}

void compare(CutSimulation &sim)
{
    // Needs the cut face and the three pixel masks filled. Areas and spots are judged cell by
    // cell, the agreement pixel by pixel, so a pixel can agree and still contribute some wrongly
    // cut cells.
    const int W = sim.W, cols = sim.face.cols(), rows = sim.face.rows();
    std::vector<uint8_t> over(static_cast<size_t>(cols) * rows), left(static_cast<size_t>(cols) * rows);
    size_t nOver = 0, nLeft = 0;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const size_t p = static_cast<size_t>(j / K) * W + i / K;
            if (!sim.material[p])
                continue;
            const bool cut = sim.face.cut(i, j);
            const size_t c = static_cast<size_t>(j) * cols + i;
            if (sim.intended[p] && cut) {
                over[c] = 1;
                ++nOver;
            } else if (!sim.intended[p] && !cut) {
                left[c] = 1;
                ++nLeft;
            }
        }
    }
    const double cellArea = sim.cellMm() * sim.cellMm();
    CutReport &r = sim.report;
    r.overCutMm2 = static_cast<double>(nOver) * cellArea;
    r.leftStandingMm2 = static_cast<double>(nLeft) * cellArea;
    r.overCut = spotsOf(std::move(over), cols, rows, sim, 5);
    r.leftStanding = spotsOf(std::move(left), cols, rows, sim, 5);
    size_t face = 0, equal = 0;
    for (size_t p = 0; p < sim.material.size(); ++p) {
        if (sim.material[p]) {
            ++face;
            equal += sim.intended[p] == sim.predicted[p];
        }
    }
    // A design without material has nothing to disagree about and counts as full agreement, which
    // also avoids dividing by zero.
    r.agreement = face ? static_cast<double>(equal) / static_cast<double>(face) : 1.0;
}

} // namespace

// Rebuilds the masks from the design and the cut face, which must already measure W * K by H * K
// cells. With lettersStand the strokes and the frame are meant to print; otherwise designPrints()
// decides.
void predictPrint(CutSimulation &sim, const SealDesign &design, bool lettersStand)
{
    const int W = sim.W, H = sim.H;
    const bool framed = design.hasFrame();
    const size_t n = static_cast<size_t>(W) * H;
    sim.material.assign(n, 0);
    sim.intended.assign(n, 0);
    sim.predicted.assign(n, 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t p = static_cast<size_t>(y) * W + x;
            sim.material[p] = design.material.at(x, y) || design.frame.at(x, y);
            sim.intended[p] = lettersStand ? sim.material[p] && (design.strokes.at(x, y) || design.frame.at(x, y))
                                           : designPrints(design, framed, x, y);
            if (!sim.material[p])
                continue;
            // A pixel prints when at least half of its cells still stand.
            int standing = 0;
            for (int j = y * K; j < (y + 1) * K; ++j)
                for (int i = x * K; i < (x + 1) * K; ++i)
                    standing += !sim.face.cut(i, j);
            // Doubling avoids halving an odd cell count: with K at 4 a pixel has 16 cells, and 8
            // standing are enough.
            sim.predicted[p] = 2 * standing >= K * K;
        }
    }
    compare(sim);
}

namespace {

// One move over a real face: cut in pieces short enough that the face's height
// barely changes along one, each at its deeper end below the face; the depth
// cut is recorded against the depth the program meant there.
template <typename ToCells>
void sweepOverFace(CutSimulation &sim, const LineInterpreter &in, const QString &line, const StockFace &stock,
                   const CuttingTool &tool, const ToCells &toCells, std::map<long long, CutDepthLevel> &levels)
{
    // A line that does not move cuts nothing new (the first lines stand at
    // 0, 0, 0, which on a raised face would be below it).
    if (in.px0 == in.px1 && in.py0 == in.py1 && in.pz0 == in.pz1)
        return;
    // A move whose lower end is not under the face's highest point cannot touch it.
    if (!(std::min(in.pz0, in.pz1) < stock.real.highest()))
        return;
    // Depth below the real face, which is what gets cut. The next one measures from the face the
    // program followed, or from 0 without one. With the real face at 0.2, the followed one at 0.15
    // and z at -0.1, they give 0.3 and 0.25.
    const auto below = [&](double x, double y, double z) { return stock.real.heightAt(x, y) - z; };
    const auto meant = [&](double x, double y, double z) { return (stock.followed ? stock.followed->heightAt(x, y) : 0.0) - z; };
    if (std::max(below(in.px0, in.py0, in.pz0), below(in.px1, in.py1, in.pz1)) > kMaxDepthMm)
        throw HankoError(QStringLiteral("「%1」の深さは深すぎて切削シミュレーションできません").arg(line));
    const double length = std::hypot(in.px1 - in.px0, in.py1 - in.py0);
    // A move of 1.25 mm becomes 13 pieces, and a straight plunge, having no length in the plane,
    // becomes one. The cap bounds the work for a very long move.
    const int pieces = static_cast<int>(std::clamp(std::ceil(length / kFaceSweepPieceMm), 1.0, 1e6));
    double x0 = in.px0, y0 = in.py0, z0 = in.pz0;
    for (int k = 1; k <= pieces; ++k) {
        const double t = static_cast<double>(k) / pieces;
        const double x1 = in.px0 + (in.px1 - in.px0) * t, y1 = in.py0 + (in.py1 - in.py0) * t;
        const double z1 = in.pz0 + (in.pz1 - in.pz0) * t;
        double ax, ay, bx, by;
        toCells(x0, y0, ax, ay);
        toCells(x1, y1, bx, by);
        sim.face.sweep(ax, ay, bx, by, std::max(below(x0, y0, z0), below(x1, y1, z1)), tool, sim.cellMm());
        // Only where the tool stays at one meant depth: the ends of a plunge
        // or a ramp are counted, the way down is not.
        const double intended = meant(x1, y1, z1);
        if (intended > 0 && std::abs(meant(x0, y0, z0) - intended) < 1e-3) {
            // Not filtered by sign: where the real face lies below the tool this is negative, and
            // the level then shows that nothing was cut there.
            const double cut = below(x1, y1, z1);
            // Meant depths are grouped to the nearest 0.01 mm and kept as whole micrometres: 0.254
            // mm gives 25 * 10 = 250, the level 0.250 mm.
            const long long key = std::llround(intended * 100) * 10; // to 0.01 mm
            auto [it, fresh] = levels.try_emplace(key, CutDepthLevel{key / 1000.0, cut, cut});
            if (!fresh) {
                it->second.lowestMm = std::min(it->second.lowestMm, cut);
                it->second.highestMm = std::max(it->second.highestMm, cut);
            }
        }
        x0 = x1;
        y0 = y1;
        z0 = z1;
    }
}

} // namespace

// Runs the program line by line on a fresh map and then predicts the print. Without a stock the
// face is flat at height 0 and the depth levels stay empty. Throws HankoError for an unsuitable
// design, a coordinate that is not finite or a cut deeper than the limit.
CutSimulation simulateCut(const QStringList &program, const SealDesign &design, const NcSettings &s, const StockFace *stock)
{
    validateTool(s.tool);
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    // The side must exceed both margins, because the images crop them and would otherwise have no
    // size left.
    if (W != H || H <= 2 * carving::kMargin)
        throw HankoError(QStringLiteral("切削シミュレーションができる図案ではありません。"));
    NcSettings inForce = s;
    inForce.diameter = diameterInForce(s.diameter, design.hasFrame(), H);
    const carving::Geometry g = carving::geometry(W, H, inForce);

    CutSimulation sim;
    sim.W = W;
    sim.H = H;
    // The step can be negative where an axis runs the other way; toCells() needs that sign, while
    // the pixel size is a length.
    sim.pixelMm = std::abs(g.stpx);
    sim.face = HeightMap(W * K, H * K);
    const double cellMm = sim.cellMm();
    // The inverse of the passes' rotation and scale: machine mm to map cells.
    auto toCells = [&](double X, double Y, double &u, double &v) {
        // Machine 0, 0 lands at W / 2 * K and H / 2 * K, the middle of the map.
        const double tx = X * g.cc + Y * g.sc, ty = -X * g.sc + Y * g.cc;
        u = (tx / g.stpx + W / 2.0) * K;
        v = (ty / g.stpy + H / 2.0) * K;
    };
    LineInterpreter in;
    std::map<long long, CutDepthLevel> levels; // by the intended depth in µm
    // A bit change mark puts the cutter it names in the spindle.
    CuttingTool tool = s.tool;
    for (const QString &line : program) {
        in.step(line);
        if (!std::isfinite(in.px1) || !std::isfinite(in.py1) || !std::isfinite(in.pz1))
            throw HankoError(QStringLiteral("「%1」の座標は数値ではありません").arg(line));
        // Done before the sweep, so the new cutter already applies to the line with the mark and
        // stays in force until the next one.
        if (const std::optional<CuttingTool> changed = toolChangeAt(line))
            tool = *changed;
        if (stock) {
            sweepOverFace(sim, in, line, *stock, tool, toCells, levels);
            continue;
        }
        if (!(std::min(in.pz0, in.pz1) < 0))
            continue;
        // Seal material is a few millimetres deep; deeper is not a seal's program.
        if (-std::min(in.pz0, in.pz1) > kMaxDepthMm)
            throw HankoError(QStringLiteral("「%1」の深さ %2 mm は深すぎて切削シミュレーションできません")
                                 .arg(line, generalNumber(-std::min(in.pz0, in.pz1))));
        double ax, ay, bx, by;
        toCells(in.px0, in.py0, ax, ay);
        toCells(in.px1, in.py1, bx, by);
        // A level move, or a plunge on the spot, is exact as a single sweep at its lower end.
        if (in.pz0 == in.pz1 || (ax == bx && ay == by)) {
            sim.face.sweep(ax, ay, bx, by, -std::min(in.pz0, in.pz1), tool, cellMm);
            continue;
        }
        // Going down or up on the way: pieces of a cell or less, each at its deeper end.
        const double len = std::hypot(bx - ax, by - ay);
        const int pieces = static_cast<int>(std::clamp(std::ceil(len), 1.0, 1e6));
        for (int k = 0; k < pieces; ++k) {
            const double t0 = static_cast<double>(k) / pieces, t1 = static_cast<double>(k + 1) / pieces;
            // Using the deeper end overstates the cut by at most the drop along one piece: going
            // from 0 to -0.2 mm over 10 cells, the first piece is cut at 0.02 mm.
            const double z = std::min(in.pz0 + (in.pz1 - in.pz0) * t0, in.pz0 + (in.pz1 - in.pz0) * t1);
            sim.face.sweep(ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1, -z,
                           tool, cellMm);
        }
    }

    // The map is ordered by its key, so the levels come out from shallow to deep.
    for (const auto &[micrometres, level] : levels)
        sim.depths.push_back(level);
    predictPrint(sim, design, false);
    return sim;
}

// Draws one image pixel per design pixel with the margin cropped off, inked where the face is
// predicted to print.
QImage predictedImpression(const CutSimulation &sim)
{
    const int m = carving::kMargin, S = sim.W - 2 * m;
    QImage out(S, S, QImage::Format_ARGB32);
    for (int y = 0; y < S; ++y) {
        uint32_t *row = rowOf(out, y);
        for (int x = 0; x < S; ++x)
            row[x] = sim.predicted[static_cast<size_t>(y + m) * sim.W + x + m] ? kImpressionInk : kImpressionPaper;
    }
    return out;
}

// Shades the cut face as if lit from one side, one image pixel per map cell. The margin is
// therefore cropped in cells, and the material mask is looked up through a division by K.
QImage reliefImage(const CutSimulation &sim)
{
    const int m = carving::kMargin * K, S = sim.face.cols() - 2 * m;
    const HeightMap &f = sim.face;
    QImage out(S, S, QImage::Format_ARGB32);
    // Light from the top left and above, in (right, down, up) coordinates.
    const double lx = -1, ly = -1, lz = 1.5, ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double cell = sim.cellMm();
    double deepest = 0;
    for (int j = 0; j < f.rows(); ++j)
        for (int i = 0; i < f.cols(); ++i)
            deepest = std::max(deepest, static_cast<double>(f.depth(i, j)));
    for (int y = 0; y < S; ++y) {
        uint32_t *row = rowOf(out, y);
        const int j = y + m;
        for (int x = 0; x < S; ++x) {
            const int i = x + m;
            if (!sim.material[static_cast<size_t>(j / K) * sim.W + i / K]) {
                row[x] = 0xFF505050u;
                continue;
            }
            // Heights are negated depths. Neighbours beyond the map are replaced by the edge cell,
            // so the slope below can be taken at the border too.
            const auto h = [&](int a, int b) {
                return -static_cast<double>(f.depth(std::clamp(a, 0, f.cols() - 1), std::clamp(b, 0, f.rows() - 1)));
            };
            const double gx = (h(i + 1, j) - h(i - 1, j)) / (2 * cell), gy = (h(i, j + 1) - h(i, j - 1)) / (2 * cell);
            const double nn = std::sqrt(gx * gx + gy * gy + 1);
            // Cosine between the surface normal (-gx, -gy, 1) and the light, cut off at 0 for
            // slopes facing away. On a level face it is 1.5 / 2.06, about 0.73.
            const double lambert = std::max(0.0, (-gx * lx - gy * ly + lz) / (nn * ln));
            // The deepest cell is darkened to 0.55 of its light. The test keeps an uncut face from
            // dividing by zero: it gets 0.3 + 0.7 * 0.73, about 0.81, so its red is about 194.
            const double shade = (0.3 + 0.7 * lambert) * (deepest > 0 ? 1 - 0.45 * f.depth(i, j) / deepest : 1.0);
            const auto channel = [&](double base) { return static_cast<uint32_t>(std::clamp(base * shade, 0.0, 255.0)); };
            row[x] = 0xFF000000u | channel(240) << 16 | channel(205) << 8 | channel(150);
        }
    }
    return out;
}

// Colours cells by the same conditions compare() uses, so the marked areas correspond to the
// report's, apart from the cropped margin.
QImage differenceImage(const CutSimulation &sim)
{
    const int m = carving::kMargin * K, S = sim.face.cols() - 2 * m;
    QImage out(S, S, QImage::Format_ARGB32);
    for (int y = 0; y < S; ++y) {
        uint32_t *row = rowOf(out, y);
        const int j = y + m;
        for (int x = 0; x < S; ++x) {
            const int i = x + m;
            const size_t p = static_cast<size_t>(j / K) * sim.W + i / K;
            // The background is set from the intended print first; a wrongly cut or uncut cell, or
            // one outside the material, then replaces it.
            uint32_t colour = sim.intended[p] ? 0xFFF4B4B4u : kImpressionPaper;
            if (sim.material[p]) {
                const bool cut = sim.face.cut(i, j);
                if (sim.intended[p] && cut)
                    colour = kOverCutColour;
                else if (!sim.intended[p] && !cut)
                    colour = kLeftStandingColour;
            } else {
                colour = 0xFFE8E8E8u;
            }
            row[x] = colour;
        }
    }
    return out;
}

// Gives one line per level in the order received, with the range of depths really cut and its
// spread.
QStringList depthLines(const std::vector<CutDepthLevel> &depths)
{
    QStringList lines;
    const auto mm = [](double v) { return QString::number(v, 'f', 3); };
    for (const CutDepthLevel &d : depths)
        lines << QStringLiteral("深さ %1 mm: 実際 %2～%3 mm（差 %4 mm）")
                     .arg(mm(d.intendedMm), mm(d.lowestMm), mm(d.highestMm), mm(d.spreadMm()));
    return lines;
}

// Lists the total areas and the agreement in percent first, then the spots. The totals can exceed
// the sum of the listed spots, since compare() keeps at most five of each kind.
QStringList reportLines(const CutReport &r)
{
    const auto area = [](double mm2) { return QString::number(mm2, 'f', 3) + QStringLiteral(" mm²"); };
    QStringList lines;
    lines << QStringLiteral("削りすぎ ") + area(r.overCutMm2) << QStringLiteral("削り残し ") + area(r.leftStandingMm2)
          << QStringLiteral("一致 ") + QString::number(r.agreement * 100, 'f', 2) + QStringLiteral(" %");
    const auto spots = [&](const char *what, const std::vector<CutSpot> &list) {
        // Casting the position to int names the pixel that holds the spot: column 12.7 is shown as
        // 12.
        for (const CutSpot &s : list)
            lines << QStringLiteral("%1の箇所 %2 中心 X %3 Y %4 mm (画素 %5, %6)")
                         .arg(QString::fromUtf8(what), area(s.areaMm2), QString::number(s.xMm, 'f', 2),
                              QString::number(s.yMm, 'f', 2), QString::number(static_cast<int>(s.col)),
                              QString::number(static_cast<int>(s.row)));
    };
    spots("削りすぎ", r.overCut);
    spots("削り残し", r.leftStanding);
    return lines;
}

} // namespace hanko
