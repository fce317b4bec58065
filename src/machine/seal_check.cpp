/*
 * Judges whether a seal design will print and can be cut, and returns findings with a place, a
 * sentence and advice. checkSeal copies the design into a Face, a set of masks that share one cell
 * index; most checks mark suspect cells in a further mask, let spotsOf group them and fill a
 * finding made by at(). wipedOut and borderGap run first because several checks share their
 * results. The cut check builds and simulates the NC program, and skips cells that wipedOut
 * already reported lost. Findings are sorted last, by severity and then by kind.
 */
#include "machine/seal_check.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/hanko_error.h"
#include "nc/carving_walk.h"
#include "machine/cut_simulation.h"
#include "nc/nc_number.h"
#include "nc/nc_program.h"
#include "nc/preview.h"

namespace hanko {

namespace {

// Row-major W x H marks of design cells.
using Mask = std::vector<uint8_t>;

// A spot smaller than this is the raster's stair steps, not a stroke.
constexpr int kMinSpotCells = 12;
constexpr int kMinSpotExtent = 6;
// The band along the material's outline that a frame fills (kakuwaku's band).
constexpr int kBorderBand = 10;
// A stroke that loses more than this share of its cells to the cut is worth a finding.
constexpr double kThinnedShare = 0.35;

// The cells are indices y * W + x, so a spot can be read only against masks of the same width as
// the one it was found in.
struct Spot {
    std::vector<int> cells;
    QRect box;
    QPoint centre; // its cell nearest its centre of mass
};

// Connected spots (8 neighbours) of the marked cells, largest first.
std::vector<Spot> spotsOf(Mask mark, int W, int H)
{
    // An explicit stack instead of recursion, since one spot may cover the whole face.
    std::vector<Spot> spots;
    std::vector<int> stack;
    for (int start = 0; start < W * H; ++start) {
        if (!mark[start])
            continue;
        // mark is this function's own copy and serves as the record of visited cells. A cell is
        // cleared when it is pushed, not when it is popped, so no cell gets onto the stack twice.
        mark[start] = 0;
        stack.assign(1, start);
        Spot s;
        double sx = 0, sy = 0;
        // The box starts inside out, so the first cell sets all four sides.
        int x0 = W, y0 = H, x1 = -1, y1 = -1;
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            s.cells.push_back(c);
            const int x = c % W, y = c / W;
            sx += x;
            sy += y;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            // The neighbourhood is clamped to the grid; without that, the index of a cell past the
            // right edge would land in the next row.
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, H - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, W - 1); ++nx)
                    if (mark[ny * W + nx]) {
                        mark[ny * W + nx] = 0;
                        stack.push_back(ny * W + nx);
                    }
        }
        const double n = static_cast<double>(s.cells.size()), mx = sx / n, my = sy / n;
        // The centre of mass of a ring or an L can lie off the spot, so its nearest cell is used
        // and the reported place is on a marked cell. On a tie the cell reached first stays.
        double best = std::numeric_limits<double>::infinity();
        for (const int c : s.cells) {
            const double d = (c % W - mx) * (c % W - mx) + (c / W - my) * (c / W - my);
            if (d < best) {
                best = d;
                s.centre = QPoint(c % W, c / W);
            }
        }
        // Both corners belong to a QRect made from two points: x0 = 3 and x1 = 5 give a width of 3
        // cells.
        s.box = QRect(QPoint(x0, y0), QPoint(x1, y1));
        spots.push_back(std::move(s));
    }
    // Callers take front() as the largest spot. The stable sort leaves spots of equal size in scan
    // order, so the same design gives the same result.
    std::stable_sort(spots.begin(), spots.end(),
                     [](const Spot &a, const Spot &b) { return a.cells.size() > b.cells.size(); });
    return spots;
}

// Both limits must be met: a block of 4 x 3 has its 12 cells but is too short, while a strip of 6
// x 2 counts. A thin diagonal of 8 cells is long enough but has too few cells.
bool significant(const Spot &s)
{
    return static_cast<int>(s.cells.size()) >= kMinSpotCells
           && std::max(s.box.width(), s.box.height()) >= kMinSpotExtent;
}

// Counts of marked cells over rectangles in constant time.
class AreaSums {
public:
    // at(x, y) holds the count of marked cells in the columns before x and the rows before y. The
    // extra row and column stay zero, so sums along the top and left edge need no special case.
    AreaSums(const Mask &m, int W, int H) : W_(W), H_(H), sums_(static_cast<size_t>(W + 1) * (H + 1), 0)
    {
        // The sums above and to the left both contain the rectangle up to (x, y), so it is taken
        // off once. Row order matters, as each entry is built from three finished ones.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                at(x + 1, y + 1) = m[static_cast<size_t>(y) * W + x] + at(x, y + 1) + at(x + 1, y) - at(x, y);
    }
    // Marked cells within r (each way) of (x, y).
    int around(int x, int y, int r) const
    {
        // The far edges are exclusive, hence the + 1. The square is clipped at the grid: with x =
        // 0 and r = 1 the columns 0 and 1 are counted, from x0 = 0 to x1 = 2.
        const int x0 = std::max(x - r, 0), y0 = std::max(y - r, 0);
        const int x1 = std::min(x + r + 1, W_), y1 = std::min(y + r + 1, H_);
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    }

private:
    int &at(int x, int y) { return sums_[static_cast<size_t>(y) * (W_ + 1) + x]; }
    int at(int x, int y) const { return sums_[static_cast<size_t>(y) * (W_ + 1) + x]; }
    int W_, H_;
    std::vector<int> sums_;
};

// How wide the marked shape is across the spot, in cells: per cell the
// shortest run through it along the two axes and the two diagonals (these
// scaled by their step), the median over the spot.
double widthAcross(const Mask &m, int W, int H, const Spot &s)
{
    // Length of the unbroken run of marked cells through (x, y), both ways along the step. The
    // cell itself counts as 1 without being tested, so a cell of the spot that m does not mark
    // still gives at least 1.
    const auto run = [&](int x, int y, int dx, int dy) {
        int n = 1;
        for (int sign : {-1, 1})
            for (int k = 1;; ++k) {
                const int qx = x + sign * k * dx, qy = y + sign * k * dy;
                if (qx < 0 || qy < 0 || qx >= W || qy >= H || !m[static_cast<size_t>(qy) * W + qx])
                    break;
                ++n;
            }
        return n;
    };
    // The spot says where to measure and m what to measure, and they may come from different
    // masks. In an upright bar 3 cells wide, the run across is 3, the one along is long and the
    // diagonals give 3 * 1.41 = 4.24, so the cell's width is 3.
    std::vector<double> widths;
    widths.reserve(s.cells.size());
    for (const int c : s.cells) {
        const int x = c % W, y = c / W;
        widths.push_back(std::min({double(run(x, y, 1, 0)), double(run(x, y, 0, 1)),
                                   std::numbers::sqrt2 * run(x, y, 1, 1), std::numbers::sqrt2 * run(x, y, 1, -1)}));
    }
    // The median keeps stroke ends and crossings from swaying the result. With an even number of
    // cells the upper of the two middle values is taken. The spot must have a cell, which those
    // from spotsOf do.
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths[widths.size() / 2];
}

QString mm(double v) { return QString::number(v, 'f', 2); }

// What the check reads of a design, row-major.
struct Face {
    // The masks are all W * H cells, so one index from at() addresses the same cell in each of
    // them, and a Spot found in one can be measured in another.
    int W = 0, H = 0;
    double pixelMm = 0.05; // at the engraving's scale
    bool framed = false;   // red-text style
    // design holds the strokes as drawn, prints the print plane and impression the ink that
    // renderImpression leaves. Each frame cell is also a material cell.
    Mask design, material, frame, prints, impression;
    size_t at(int x, int y) const { return static_cast<size_t>(y) * W + x; }
};

// Throws HankoError unless the face is square and larger than its two margins together, so the
// checks below can count on W == H and on a usable area inside the margins.
Face readFace(const SealDesign &design, const NcSettings &s)
{
    Face f;
    f.W = std::min(design.bitmap.width(), kPlaneSide);
    f.H = std::min(design.bitmap.height(), kPlaneSide);
    if (f.W != f.H || f.H <= 2 * carving::kMargin)
        throw HankoError(QStringLiteral("印影チェックができる図案ではありません。"));
    f.framed = design.hasFrame();
    // The size of a cell follows from the diameter in force, which may depend on the frame and the
    // side length, so the geometry is asked with a corrected copy of the settings. The caller's
    // settings stay as they are.
    NcSettings inForce = s;
    inForce.diameter = diameterInForce(s.diameter, f.framed, f.H);
    f.pixelMm = std::abs(carving::geometry(f.W, f.H, inForce).stpx);
    const BytePlane prints = printPlane(design);
    const QImage impression = renderImpression(design);
    const size_t n = static_cast<size_t>(f.W) * f.H;
    f.design.assign(n, 0);
    f.material.assign(n, 0);
    f.frame.assign(n, 0);
    f.prints.assign(n, 0);
    f.impression.assign(n, 0);
    for (int y = 0; y < f.H; ++y) {
        const uint32_t *row = rowOf(impression, y);
        for (int x = 0; x < f.W; ++x) {
            const size_t p = f.at(x, y);
            f.design[p] = design.strokes.at(x, y);
            f.frame[p] = design.frame.at(x, y);
            // Frame cells count as material even where the material plane has none, so the outline
            // and the cut checks do not treat the frame as lying outside.
            f.material[p] = design.material.at(x, y) || f.frame[p];
            f.prints[p] = prints.at(x, y);
            // Ink is recognised by exact colour, so a blended or antialiased pixel would count as
            // blank.
            f.impression[p] = row[x] == kImpressionInk;
        }
    }
    return f;
}

// Starts a finding at a cell; the caller adds sentence and advice. Millimetres run from the middle
// of the face with Y upwards, while rows run downwards, and they name the cell's centre, hence the
// 0.5. On a face of 100 cells at 0.05 mm, cell (60, 30) gives X (60.5 - 50) * 0.05 = 0.525 and Y
// (50 - 30.5) * 0.05 = 0.975.
SealFinding at(const Face &f, FindingKind kind, FindingSeverity severity, QPoint cell, QRect area)
{
    SealFinding r;
    r.kind = kind;
    r.severity = severity;
    r.cell = cell;
    r.area = area;
    r.xMm = (cell.x() + 0.5 - f.W / 2.0) * f.pixelMm;
    r.yMm = (f.H / 2.0 - cell.y() - 0.5) * f.pixelMm;
    return r;
}

// The impression keeps a cell only when the print plane holds the whole of
// preview()'s window round it: (x-1..x+2, y-1..y+1) and (x-1..x+1, y+2).
template <class F>
void forEachWindowCell(F f)
{
    // Together 15 cells, a 4 x 4 square less its corner (x+2, y+2). The window reaches further
    // right and down than left and up, so it must not be mirrored.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 2; ++dx)
            f(dx, dy);
    for (int dx = -1; dx <= 1; ++dx)
        f(dx, 2);
}

// The standing parts that leave no trace in the impression: the print plane
// less what the surviving cells' windows cover.
Mask wipedOut(const Face &f)
{
    // Ink is thinner than the part that prints it, as the window eats into the edges. Spreading
    // each inked cell back over its window covers those edges, so what stays uncovered belongs to
    // places too narrow to hold the window. An upright bar 3 cells wide cannot hold its 4 columns,
    // so the whole bar is lost.
    Mask covered(f.prints.size(), 0);
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x)
            if (f.impression[f.at(x, y)])
                forEachWindowCell([&](int dx, int dy) {
                    const int qx = x + dx, qy = y + dy;
                    if (qx >= 0 && qy >= 0 && qx < f.W && qy < f.H)
                        covered[f.at(qx, qy)] = 1;
                });
    Mask lost(f.prints.size(), 0);
    for (size_t p = 0; p < lost.size(); ++p)
        lost[p] = f.prints[p] && !covered[p] && f.material[p];
    return lost;
}

// Reports what stands but leaves no ink. On a framed face the standing parts are the strokes, so a
// loss is a line too thin; otherwise the strokes are cut and the parts between them stand, so a
// loss is a gap too narrow.
void checkImpression(const Face &f, const Mask &lost, std::vector<SealFinding> &out)
{
    const int need = smallestPrintingWidth();
    for (const Spot &s : spotsOf(lost, f.W, f.H)) {
        if (!significant(s))
            continue;
        // The width is taken in the print plane and not in the lost cells, since a neighbouring
        // part that prints may have covered some of the narrow place.
        const double width = widthAcross(f.prints, f.W, f.H, s) * f.pixelMm;
        if (f.framed) {
            SealFinding r = at(f, FindingKind::ThinStroke, FindingSeverity::Serious, s.centre, s.box);
            r.sentence = QStringLiteral("この線は細すぎて印影に出ません（幅 %1 mm）。").arg(mm(width));
            r.advice = QStringLiteral("太さ %1 以上で描いてください").arg(need);
            out.push_back(r);
        } else {
            SealFinding r = at(f, FindingKind::ThinGap, FindingSeverity::Serious, s.centre, s.box);
            r.sentence = QStringLiteral("ここは線と線の間が狭すぎて印影でつながります（間 %1 mm）。").arg(mm(width));
            r.advice = QStringLiteral("間を %1 mm 以上あけてください").arg(mm(need * f.pixelMm));
            out.push_back(r);
        }
    }
}

// The share of the material's outline with no ink of the impression within
// the frame's band, and the middle of its longest gap.
struct BorderGap {
    // Stays 0, with centre and box unset, when there is no outline or no gap in it. Otherwise it
    // is a fraction of the outline cells: 30 bare cells of 300 give 0.1.
    double share = 0;
    QPoint centre;
    QRect box;
};

BorderGap borderGap(const Face &f)
{
    const AreaSums ink(f.impression, f.W, f.H);
    Mask missing(f.material.size(), 0);
    int outline = 0, gaps = 0;
    for (int y = 0; y < f.H; ++y) {
        for (int x = 0; x < f.W; ++x) {
            if (!f.material[f.at(x, y)])
                continue;
            // A cell beyond the grid counts as off the material, so material that runs up to the
            // edge of the bitmap still has an outline there.
            const auto off = [&](int qx, int qy) {
                return qx < 0 || qy < 0 || qx >= f.W || qy >= f.H || !f.material[f.at(qx, qy)];
            };
            // Only the four direct neighbours decide; a cell that meets the outside just at a
            // corner is not outline.
            if (!off(x - 1, y) && !off(x + 1, y) && !off(x, y - 1) && !off(x, y + 1))
                continue;
            ++outline;
            // Looks through the square of 10 cells each way, 21 x 21 where the grid does not clip
            // it. An inked frame that sits a little inside the outline therefore still closes it.
            if (ink.around(x, y, kBorderBand) == 0) {
                missing[f.at(x, y)] = 1;
                ++gaps;
            }
        }
    }
    BorderGap g;
    if (outline == 0 || gaps == 0)
        return g;
    g.share = static_cast<double>(gaps) / outline;
    const std::vector<Spot> spots = spotsOf(missing, f.W, f.H);
    // At least one cell is missing here, so spots has a front, and that is the longest gap by cell
    // count.
    g.centre = spots.front().centre;
    g.box = spots.front().box;
    return g;
}

// A share exactly at the limit passes. The same gap means a damaged frame on a framed face and
// strokes running out to the edge on one without, hence the two wordings.
void checkBorder(const Face &f, const BorderGap &g, std::vector<SealFinding> &out)
{
    if (g.share <= kFrameGapShare)
        return;
    SealFinding r = at(f, FindingKind::FrameBroken, FindingSeverity::Serious, g.centre, g.box);
    const QString share = QString::number(std::lround(g.share * 100));
    if (f.framed) {
        r.sentence = QStringLiteral("印影の枠が全周の %1 % で途切れています。").arg(share);
        r.advice = QStringLiteral("「白文/朱文」で枠を付け直すか、途切れた所を描き足してください");
    } else {
        r.sentence = QStringLiteral("印影の外周が全周の %1 % で途切れています（線が縁まで届いています）。").arg(share);
        r.advice = QStringLiteral("縁に届く線を内側へ離してください");
    }
    out.push_back(r);
}

// Finds strokes that run into the frame and will print joined to it. It only warns, as the join
// may be wanted. Size does not matter here: a single touching cell is enough for a finding.
void checkFrameContact(const Face &f, std::vector<SealFinding> &out)
{
    if (!f.framed)
        return;
    Mask touching(f.design.size(), 0);
    for (int y = 0; y < f.H; ++y) {
        for (int x = 0; x < f.W; ++x) {
            const size_t p = f.at(x, y);
            // Stroke cells covered by the frame are skipped; the contact is marked on the stroke's
            // first cell beside it.
            if (!f.design[p] || !f.material[p] || f.frame[p])
                continue;
            // Contact needs a shared side. A stroke that meets the frame at a corner alone is not
            // marked.
            for (const auto &[dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const int qx = x + dx, qy = y + dy;
                if (qx >= 0 && qy >= 0 && qx < f.W && qy < f.H && f.frame[f.at(qx, qy)])
                    touching[p] = 1;
            }
        }
    }
    const std::vector<Spot> spots = spotsOf(touching, f.W, f.H);
    if (spots.empty())
        return;
    // One finding stands for all contacts: its place is the largest one, its area the box round
    // them all. A null QRect joined with a box gives that box, so the empty start does no harm.
    QRect all;
    for (const Spot &s : spots)
        all |= s.box;
    SealFinding r = at(f, FindingKind::TouchesFrame, FindingSeverity::Warning, spots.front().centre, all);
    r.sentence = spots.size() == 1 ? QStringLiteral("線が枠に接していて、印影では枠とつながります。")
                                   : QStringLiteral("線が %1 か所で枠に接していて、印影では枠とつながります。").arg(spots.size());
    r.advice = QStringLiteral("つなげるつもりでなければ、線を枠から %1 mm 以上離してください").arg(mm(smallestPrintingWidth() * f.pixelMm));
    out.push_back(r);
}

// Strokes off the material are not engraved. Even one such cell is reported, and all of them go
// into one finding with their total area: 400 cells of 0.05 mm make 400 * 0.0025 = 1.00 mm².
void checkOutside(const Face &f, std::vector<SealFinding> &out)
{
    Mask outside(f.design.size(), 0);
    int n = 0;
    for (size_t p = 0; p < outside.size(); ++p)
        if (f.design[p] && !f.material[p]) {
            outside[p] = 1;
            ++n;
        }
    if (n == 0)
        return;
    const std::vector<Spot> spots = spotsOf(outside, f.W, f.H);
    QRect all;
    for (const Spot &s : spots)
        all |= s.box;
    SealFinding r = at(f, FindingKind::OutsideMaterial, FindingSeverity::Serious, spots.front().centre, all);
    r.sentence = QStringLiteral("図案の一部（%1 mm²）が印材の外にあり、彫られません。")
                     .arg(QString::number(n * f.pixelMm * f.pixelMm, 'f', 2));
    r.advice = QStringLiteral("印材の内側へ移すか、消してください");
    out.push_back(r);
}

// The side of the smallest square (turned any way) that holds the impression, in mm.
double enclosingSquareMm(const Face &f)
{
    // The ink's extreme cells per row are enough: the square holds their corners.
    std::vector<QPointF> points;
    for (int y = 0; y < f.H; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < f.W; ++x)
            if (f.impression[f.at(x, y)]) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        // A cell fills a unit square, so its far corners lie at last + 1 and y + 1. Taking the
        // indices alone would make a single cell 0 wide.
        for (const double px : {double(first), double(last + 1)})
            for (const double py : {double(y), double(y + 1)})
                points.emplace_back(px, py);
    }
    // No ink gives 0, which checkRegistered takes as nothing to measure.
    if (points.empty())
        return 0;
    double best = std::numeric_limits<double>::infinity();
    // A square looks the same after a quarter turn, so 90 steps of one degree cover the turns. As
    // angles in between are not tried, the result can be slightly too large but, rounding aside,
    // not too small.
    for (int step = 0; step < 90; ++step) {
        const double a = step * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
        double u0 = std::numeric_limits<double>::infinity(), u1 = -u0, v0 = u0, v1 = -u0;
        for (const QPointF &p : points) {
            const double u = p.x() * c + p.y() * s, v = -p.x() * s + p.y() * c;
            u0 = std::min(u0, u), u1 = std::max(u1, u), v0 = std::min(v0, v), v1 = std::max(v1, v);
        }
        // At a given turn the square must hold the longer of the two extents. Ink in the form of a
        // square of 100 cells standing on its corner needs about 141 at step 0 but 100 at step 45,
        // and the smaller one counts.
        best = std::min(best, std::max(u1 - u0, v1 - v0));
    }
    return best * f.pixelMm;
}

// The added checks for a seal meant for registration. Findings on the face as a whole point to its
// middle and cover the area inside the margins; a broken frame points to its longest gap.
void checkRegistered(const Face &f, const BorderGap &g, std::vector<SealFinding> &out)
{
    const QPoint middle(f.W / 2, f.H / 2);
    const QRect face(carving::kMargin, carving::kMargin, f.W - 2 * carving::kMargin, f.H - 2 * carving::kMargin);
    const double side = enclosingSquareMm(f);
    // The limits are not symmetric: a side of exactly 8 mm still fits the small square and is
    // reported, while exactly 25 mm fits the large one and passes. Without ink there is no size
    // finding.
    if (side > 0 && (side <= 8 || side > 25)) {
        SealFinding r = at(f, FindingKind::RegisteredSize, FindingSeverity::Serious, middle, face);
        r.sentence = side <= 8 ? QStringLiteral("印影が一辺 8 mm の正方形に収まります（%1 mm）。実印には小さすぎます。").arg(mm(side))
                               : QStringLiteral("印影が一辺 25 mm の正方形に収まりません（%1 mm）。実印には大きすぎます。").arg(mm(side));
        r.advice = QStringLiteral("印材の大きさか「印材直径」を変えてください");
        out.push_back(r);
    }
    if (!f.framed) {
        SealFinding r = at(f, FindingKind::RegisteredFrame, FindingSeverity::Serious, middle, face);
        r.sentence = QStringLiteral("枠（輪郭）がありません。枠のない印は実印として登録できない市区町村があります。");
        r.advice = QStringLiteral("「白文/朱文」で枠を付けてください");
        // Here a gap exactly at the limit is reported, unlike in checkBorder. Both can report the
        // same gap, as they apply separate limits.
        out.push_back(r);
    } else if (g.share >= kRegisteredFrameGapShare) {
        SealFinding r = at(f, FindingKind::RegisteredFrame, FindingSeverity::Serious, g.centre, g.box);
        r.sentence = QStringLiteral("枠の %1 割以上が欠けています。輪郭の大きく欠けた印は実印として登録できません。")
                         .arg(std::lround(kRegisteredFrameGapShare * 10));
        r.advice = QStringLiteral("欠けた枠を描き足してください");
        out.push_back(r);
    }
    // Added whatever the other results are, since it names conditions the program cannot test. As
    // a Note it stays out of count().
    SealFinding note = at(f, FindingKind::RegisteredNote, FindingSeverity::Note, middle, face);
    note.sentence = QStringLiteral("実印にできるのは住民票の氏名（氏名・氏・名）だけを表した印で、ゴムなど変形しやすい印材は登録できません。"
                                   "この二つはプログラムでは確かめられません。");
    note.advice = QStringLiteral("字と印材、登録先の市区町村の決まりを確かめてください");
    out.push_back(note);
}

// --- the cut ---

QString toolName(const CuttingTool &t)
{
    if (t.kind == CutterKind::Flat)
        return QStringLiteral("エンドミル %1 mm").arg(generalNumber(t.width));
    return QStringLiteral("Vビット %1° 先端 %2 mm").arg(generalNumber(t.angleDeg), generalNumber(t.width));
}

double depthOf(const NcSettings &s)
{
    bool ok = false;
    const double d = s.depthMain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw HankoError(QStringLiteral("彫刻深さが数値ではありません: \"%1\"").arg(s.depthMain));
    return d;
}

struct CutMarks {
    // eaten marks cells meant to stand that the cut removes, unopened those meant to be cut that
    // stay standing.
    Mask eaten, unopened;
    // Per design stroke (red-text style): its cells and how many the cut takes.
    std::vector<std::pair<Spot, int>> strokes;
    double unopenedMm2 = 0; // of the spots worth a finding
};

// Strokes cut away and gaps left closed: cells whose predicted print differs
// from the design's and that lie farther than the tool's reach from any cell
// the cut got right, so that the edges every groove wears off do not count.
CutMarks cutMarks(const Face &f, const SealDesign &design, const NcSettings &s, const Mask &alreadyLost)
{
    const QStringList program = buildNcProgram(design, s);
    // Builds and simulates the full program, the costly part of the check; checkCut may call this
    // twice, once without and once with compensation.
    const CutSimulation sim = simulateCut(program, design, s);
    // The groove's radius at full depth in cells, rounded up, and one more for the raster. A
    // radius of 0.12 mm at 0.05 mm a cell is 2.4, so 3 + 1 = 4 cells.
    const int reach = static_cast<int>(std::ceil(s.tool.radiusAt(depthOf(s)) / f.pixelMm)) + 1;
    Mask standing(sim.predicted.size(), 0), open(sim.predicted.size(), 0);
    for (size_t p = 0; p < standing.size(); ++p) {
        // standing and open are what the cut got, whatever was intended. Cells off the material
        // are in neither, so they cannot vouch for a neighbour.
        standing[p] = sim.material[p] && sim.predicted[p];
        open[p] = sim.material[p] && !sim.predicted[p];
    }
    const AreaSums standingNear(standing, f.W, f.H), openNear(open, f.W, f.H);
    CutMarks m;
    m.eaten.assign(standing.size(), 0);
    m.unopened.assign(standing.size(), 0);
    for (int y = 0; y < f.H; ++y)
        for (int x = 0; x < f.W; ++x) {
            const size_t p = f.at(x, y);
            // A part that leaves no ink even before the cut has its finding from checkImpression
            // and is not blamed on the tool as well.
            if (!sim.material[p] || alreadyLost[p])
                continue;
            // A stroke 10 cells wide that loses 2 on either side has standing cells close to each
            // lost one, within a reach of 4, so nothing is marked. When the whole width goes, no
            // standing cell is near and the stroke counts as eaten. The next test is the mirror
            // image for gaps.
            if (sim.intended[p] && !sim.predicted[p] && standingNear.around(x, y, reach) == 0)
                m.eaten[p] = 1;
            if (!sim.intended[p] && sim.predicted[p] && openNear.around(x, y, reach) == 0)
                m.unopened[p] = 1;
        }
    for (const Spot &sp : spotsOf(m.unopened, f.W, f.H))
        if (significant(sp))
            m.unopenedMm2 += static_cast<double>(sp.cells.size()) * f.pixelMm * f.pixelMm;
    // Catches strokes that keep a core, and so are not eaten, but lose much of their area. A spot
    // here is all ink that hangs together, be it one stroke or several joined; the frame is left
    // out so that it does not tie them into one.
    if (f.framed) {
        Mask strokes(f.design.size(), 0);
        for (size_t p = 0; p < strokes.size(); ++p)
            strokes[p] = f.design[p] && f.material[p] && !f.frame[p] && !alreadyLost[p];
        for (Spot &sp : spotsOf(strokes, f.W, f.H)) {
            if (!significant(sp))
                continue;
            // The count comes before the spot is moved into the list, as the move takes its cells.
            const int taken = static_cast<int>(std::count_if(sp.cells.begin(), sp.cells.end(),
                                                             [&](int c) { return !sim.predicted[c]; }));
            m.strokes.emplace_back(std::move(sp), taken);
        }
    }
    return m;
}

bool anySignificant(const Mask &m, int W, int H)
{
    const std::vector<Spot> spots = spotsOf(m, W, H);
    return std::any_of(spots.begin(), spots.end(), significant);
}

// The share must be passed, not just met: of 100 cells, 35 taken are accepted and 36 are not.
// checkCut applies the same limit for its findings, so the two have to change together.
bool anyThinned(const CutMarks &m)
{
    return std::any_of(m.strokes.begin(), m.strokes.end(), [](const auto &st) {
        return st.second > kThinnedShare * static_cast<double>(st.first.cells.size());
    });
}

// Works out first whether compensation would save the strokes, then writes the findings, so that
// the advice on eaten and thinned strokes can offer it.
void checkCut(const Face &f, const SealDesign &design, const NcSettings &s, const Mask &lost, SealCheckResult &result)
{
    const CutMarks marks = cutMarks(f, design, s, lost);
    // The groove's full width where the tool meets the surface, taken from the same radius as the
    // reach in cutMarks.
    const double depth = depthOf(s), groove = 2 * s.tool.radiusAt(depth);
    const QString grooveText = QStringLiteral("%1 は深さ %2 mm で幅 %3 mm の溝を彫ります")
                                   .arg(toolName(s.tool), s.depthMain.trimmed(), mm(groove));
    // The deepest depth of the list whose groove is no wider than width.
    const auto depthFor = [&](double width) -> std::optional<QString> {
        // The last match in the list wins, so the list has to run from shallow to deep. Without a
        // match the result is empty and the advice leaves the depth out.
        std::optional<QString> best;
        for (const QString &item : ncItems::depthMain())
            if (item.toDouble() < depth && 2 * s.tool.radiusAt(item.toDouble()) <= width)
                best = item;
        return best;
    };

    const std::vector<Spot> eaten = spotsOf(marks.eaten, f.W, f.H);
    const bool anyEaten = std::any_of(eaten.begin(), eaten.end(), significant);
    // The second simulation runs only when a stroke suffers and compensation is off; otherwise
    // there is nothing for it to answer.
    if ((anyEaten || anyThinned(marks)) && !s.compensate) {
        NcSettings with = s;
        with.compensate = true;
        const CutMarks compensated = cutMarks(f, design, with, lost);
        // Compensation is offered only if it leaves no stroke eaten or thinned and closes few new
        // gaps. The increase is compared, not the total: 0.10 mm² left standing before and 0.25
        // after count as 0.15.
        if (!anySignificant(compensated.eaten, f.W, f.H) && !anyThinned(compensated)
            && compensated.unopenedMm2 - marks.unopenedMm2 <= kCompensationStandingLimitMm2) {
            result.compensationSaves = true;
            result.compensatedLeftStandingMm2 = compensated.unopenedMm2;
        }
    }
    // Put together in any case, but used only when compensationSaves is set, as the area has been
    // filled in only then.
    const QString compensation = QStringLiteral("「工具径補正」を入れてください（彫り残る間は %1 mm²）")
                                     .arg(QString::number(result.compensatedLeftStandingMm2, 'f', 2));
    for (const Spot &sp : eaten) {
        if (!significant(sp))
            continue;
        // Measured in the plane that holds what should stand: the drawn strokes on a framed face,
        // the print plane with the parts between the strokes otherwise.
        const double width = widthAcross(f.framed ? f.design : f.prints, f.W, f.H, sp) * f.pixelMm;
        SealFinding r = at(f, FindingKind::EatenStroke, FindingSeverity::Serious, sp.centre, sp.box);
        r.sentence = QStringLiteral("この%1は工具に削られて残りません（幅 %2 mm）。%3。")
                         .arg(f.framed ? QStringLiteral("線") : QStringLiteral("線の間"), mm(width), grooveText);
        // The ways out are joined into one text as alternatives. The last one applies whatever the
        // settings, so the advice is not empty when neither compensation nor a smaller depth
        // helps.
        QStringList ways;
        if (result.compensationSaves)
            ways << compensation;
        if (const auto d = depthFor(width))
            ways << QStringLiteral("深さを %1 mm にしてください").arg(*d);
        ways << QStringLiteral("先の細い工具にするか、%1を %2 mm 以上にしてください")
                    .arg(f.framed ? QStringLiteral("線の幅") : QStringLiteral("線の間"), mm(groove));
        r.advice = ways.join(QStringLiteral("。または"));
        result.findings.push_back(r);
    }
    for (const auto &[sp, taken] : marks.strokes) {
        const double share = static_cast<double>(taken) / static_cast<double>(sp.cells.size());
        if (share <= kThinnedShare)
            continue;
        SealFinding r = at(f, FindingKind::ThinnedStroke, FindingSeverity::Serious, sp.centre, sp.box);
        r.sentence = QStringLiteral("この字は工具に縁を削られ、線の %1 % がなくなります。%2。")
                         .arg(std::lround(share * 100))
                         .arg(grooveText);
        QStringList ways;
        if (result.compensationSaves)
            ways << compensation;
        ways << QStringLiteral("先の細い工具か浅い深さにしてください");
        r.advice = ways.join(QStringLiteral("。または"));
        result.findings.push_back(r);
    }
    // The cells the cut is meant to clear. Gap widths are measured here, and leaving out what lies
    // off the material stops the runs at its edge.
    Mask cutIntended(f.prints.size(), 0);
    for (size_t p = 0; p < cutIntended.size(); ++p)
        cutIntended[p] = f.material[p] && !f.prints[p];
    for (const Spot &sp : spotsOf(marks.unopened, f.W, f.H)) {
        if (!significant(sp))
            continue;
        const double width = widthAcross(cutIntended, f.W, f.H, sp) * f.pixelMm;
        SealFinding r = at(f, FindingKind::UnopenedGap, FindingSeverity::Serious, sp.centre, sp.box);
        r.sentence = QStringLiteral("ここは工具が入らず彫り残ります（間 %1 mm）。%2。").arg(mm(width), grooveText);
        QStringList ways;
        if (const auto d = depthFor(width))
            ways << QStringLiteral("深さを %1 mm にしてください").arg(*d);
        ways << QStringLiteral("先の細い工具にするか、間を %1 mm 以上に広げてください").arg(mm(groove));
        // Compensation can itself keep the tool out of a gap, so turning it off is suggested only
        // when it is on.
        if (s.compensate)
            ways << QStringLiteral("「工具径補正」を切ってください（隣の線は細くなります）");
        r.advice = ways.join(QStringLiteral("。または"));
        result.findings.push_back(r);
    }
}

// Uses the order in which the enum's values are declared; changing that order changes which
// findings come first.
int severityRank(FindingSeverity s) { return static_cast<int>(s); }

} // namespace

// The result is worked out on the first call and kept, as each width tried renders a whole
// impression.
int smallestPrintingWidth()
{
    // Found with the impression's own rule: a bar each way on a framed face.
    static const int width = [] {
        for (int w = 1; w < 20; ++w) {
            SealDesign bars;
            bars.bitmap = makeBitmap(100, kEmpty);
            bars.material.fill(1, 100, 100);
            // One frame cell, apart from both bars, puts the test face in the framed style, where
            // strokes are what prints.
            bars.frame.at(50, 25) = 1;
            for (int k = 30; k < 70; ++k)
                for (int i = 0; i < w; ++i) {
                    bars.strokes.at(30 + i, k) = 1; // upright
                    bars.strokes.at(k, 60 + i) = 1; // across
                }
            const QImage impression = renderImpression(bars);
            // The bars are probed away from their ends and their crossing. At w = 5 the upright
            // one fills columns 30 to 34 and is read in row 45, 15 rows above the other; one inked
            // cell across the width is enough. Both must show, since the window is not symmetric.
            const auto ink = [&](int x, int y) { return rowOf(impression, y)[x] == kImpressionInk; };
            bool upright = false, across = false;
            for (int i = 0; i < w; ++i) {
                upright = upright || ink(30 + i, 45);
                across = across || ink(45, 60 + i);
            }
            if (upright && across)
                return w;
        }
        // Stands in when no width from 1 to 19 prints both ways.
        return 20;
    }();
    return width;
}

bool SealCheckResult::hasSerious() const
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const SealFinding &f) { return f.severity == FindingSeverity::Serious; });
}

// Notes are left out, because the one added by the registration check would otherwise keep the
// count from reaching 0.
int SealCheckResult::count() const
{
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [](const SealFinding &f) { return f.severity != FindingSeverity::Note; }));
}

// Settings are validated before anything is read from them. A HankoError from an unusable face or
// depth passes through to the caller, so there is no partial result.
SealCheckResult checkSeal(const SealDesign &design, const NcSettings &s, const SealCheckOptions &options)
{
    validate(s);
    const Face f = readFace(design, s);
    SealCheckResult result;
    // The same list that checkCut fills through result, so both routes add to one set of findings.
    std::vector<SealFinding> &out = result.findings;

    // Blank means no stroke cell on the material and clear of the frame. A face with nothing but a
    // frame is blank too, and so is one with its strokes wholly outside.
    bool blank = true;
    for (size_t p = 0; p < f.design.size() && blank; ++p)
        blank = !(f.design[p] && f.material[p] && !f.frame[p]);
    if (blank) {
        SealFinding r = at(f, FindingKind::BlankFace, FindingSeverity::Serious, QPoint(f.W / 2, f.H / 2),
                           QRect(carving::kMargin, carving::kMargin, f.W - 2 * carving::kMargin, f.H - 2 * carving::kMargin));
        r.sentence = QStringLiteral("印面に字がありません。彫るものがありません。");
        r.advice = QStringLiteral("「字入れ」か「画像から取り込み」で図案を作るか、ペンで描いてください");
        out.push_back(r);
    }
    const Mask lost = wipedOut(f);
    const BorderGap gap = borderGap(f);
    // Without strokes the checks of impression and cut have nothing to judge and no program is
    // built. The border, outside and registration checks still run, so a blank face can have
    // further findings.
    if (!blank) {
        checkImpression(f, lost, out);
        if (options.cut)
            checkCut(f, design, s, lost, result);
    }
    checkBorder(f, gap, out);
    checkFrameContact(f, out);
    checkOutside(f, out);
    if (options.registered)
        checkRegistered(f, gap, out);

    // Being stable, the sort leaves findings of one severity and kind in the order they were
    // added, which for those made from spots is largest first.
    std::stable_sort(out.begin(), out.end(), [](const SealFinding &a, const SealFinding &b) {
        if (a.severity != b.severity)
            return severityRank(a.severity) < severityRank(b.severity);
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });
    return result;
}

// These ids go into the text line and the JSON, so whatever reads that output depends on their
// spelling. The labels below are a separate set of wordings and can change without touching it.
QString findingKindId(FindingKind kind)
{
    switch (kind) {
    case FindingKind::ThinStroke: return QStringLiteral("thin-stroke");
    case FindingKind::ThinGap: return QStringLiteral("thin-gap");
    case FindingKind::EatenStroke: return QStringLiteral("eaten-stroke");
    case FindingKind::ThinnedStroke: return QStringLiteral("thinned-stroke");
    case FindingKind::UnopenedGap: return QStringLiteral("unopened-gap");
    case FindingKind::FrameBroken: return QStringLiteral("frame-broken");
    case FindingKind::TouchesFrame: return QStringLiteral("touches-frame");
    case FindingKind::OutsideMaterial: return QStringLiteral("outside-material");
    case FindingKind::BlankFace: return QStringLiteral("blank-face");
    case FindingKind::RegisteredSize: return QStringLiteral("registered-size");
    case FindingKind::RegisteredFrame: return QStringLiteral("registered-frame");
    case FindingKind::RegisteredNote: return QStringLiteral("registered-note");
    }
    return {};
}

QString findingKindLabel(FindingKind kind)
{
    switch (kind) {
    case FindingKind::ThinStroke: return QStringLiteral("印影に出ない線");
    case FindingKind::ThinGap: return QStringLiteral("印影でつながる間");
    case FindingKind::EatenStroke: return QStringLiteral("工具が削る線");
    case FindingKind::ThinnedStroke: return QStringLiteral("工具で細る字");
    case FindingKind::UnopenedGap: return QStringLiteral("彫り残る間");
    case FindingKind::FrameBroken: return QStringLiteral("枠の途切れ");
    case FindingKind::TouchesFrame: return QStringLiteral("枠に接する線");
    case FindingKind::OutsideMaterial: return QStringLiteral("印材の外");
    case FindingKind::BlankFace: return QStringLiteral("空の印面");
    case FindingKind::RegisteredSize: return QStringLiteral("実印の大きさ");
    case FindingKind::RegisteredFrame: return QStringLiteral("実印の枠");
    case FindingKind::RegisteredNote: return QStringLiteral("実印の注意");
    }
    return {};
}

QString findingSeverityId(FindingSeverity severity)
{
    switch (severity) {
    case FindingSeverity::Serious: return QStringLiteral("serious");
    case FindingSeverity::Warning: return QStringLiteral("warning");
    case FindingSeverity::Note: return QStringLiteral("note");
    }
    return {};
}

QString findingPlace(const SealFinding &f)
{
    return QStringLiteral("X %1 Y %2 mm (画素 %3, %4)")
        .arg(mm(f.xMm), mm(f.yMm), QString::number(f.cell.x()), QString::number(f.cell.y()));
}

// Three fields parted by tabs: id, place and text. The closing full stop is added here, so advice
// texts have to end without one; sentences bring their own.
QString findingLine(const SealFinding &f)
{
    return findingKindId(f.kind) + QLatin1Char('\t') + findingPlace(f) + QLatin1Char('\t') + f.sentence + f.advice
           + QStringLiteral("。");
}

// Millimetres are rounded to two decimals, 1.234 to 1.23, while cell and area stay whole cells.
// area lists x, y, width and height, not two corners.
QJsonObject findingJson(const SealFinding &f)
{
    return QJsonObject{
        {QStringLiteral("kind"), findingKindId(f.kind)},
        {QStringLiteral("severity"), findingSeverityId(f.severity)},
        {QStringLiteral("sentence"), f.sentence},
        {QStringLiteral("advice"), f.advice},
        {QStringLiteral("x_mm"), std::round(f.xMm * 100) / 100},
        {QStringLiteral("y_mm"), std::round(f.yMm * 100) / 100},
        {QStringLiteral("cell"), QJsonArray{f.cell.x(), f.cell.y()}},
        {QStringLiteral("area"), QJsonArray{f.area.x(), f.area.y(), f.area.width(), f.area.height()}},
    };
}

} // namespace hanko
