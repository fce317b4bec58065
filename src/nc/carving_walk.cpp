/*
 * Turns a plane of cells to cut into G-code runs. carve() scans the face block by block and starts
 * a run at each cell still uncut; the run asks the pass's rule function for one move after another
 * and clears the cells it lands on. Moves in the same direction merge into one straight leg.
 * Geometry converts cells to rotated millimetres, and WorkPlanes is the state shared by scan,
 * rules and runs, so the order of visits shapes the program.
 */
#include "nc/carving_walk.h"

#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "nc/nc_number.h"

namespace hanko::carving {

QString Geometry::pointText(double tx, double ty) const
{
    const double xd = tx * cc - ty * sc;
    const double yd = tx * sc + ty * cc;
    return QStringLiteral("X") + ncNumber(xd) + QStringLiteral(" Y") + ncNumber(yd);
}

Geometry geometry(int W, int H, const NcSettings &s)
{
    bool ok = false;
    const double angle = s.angle.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(angle))
        throw HankoError(QStringLiteral("彫刻角度が数値ではありません: \"%1\"").arg(s.angle));
    Geometry g;
    g.W = W;
    g.H = H;
    // The machine has always used 3.1415928 for pi; the program keeps it.
    const double c = (angle + 180) * 3.1415928 / 180;
    // The added half turn makes an angle of 0 negate both axes: without mirroring, a cell right of
    // the centre gets a negative X.
    g.sc = std::sin(c);
    g.cc = std::cos(c);
    const double D = parseDiameter(s.diameter);
    // The diameter spans the height less both margins: 10 mm over 540 rows gives 10 / (540 - 40) =
    // 0.02 mm per cell.
    g.stpx = g.stpy = D / (H - 2 * kMargin);
    if (s.mirror)
        g.stpx = -g.stpx;
    return g;
}

WorkPlanes::WorkPlanes(const BytePlane &hori, int W, int H, Outline outline)
    : W_(W), H_(H), remaining_(static_cast<size_t>(W) * H, 0), carvable_(static_cast<size_t>(W) * H, 0)
{
    for (int r = 1; r <= H - 2; ++r) {
        for (int c = 1; c <= W - 2; ++c) {
            uint8_t v = hori.at(c, r);
            if (outline != Outline::Keep) {
                // True when at least one of the eight neighbours is not to be cut. It reads the
                // source plane, not the planes being filled, so the scan order does not affect it.
                const bool rinkaku = !hori.at(c - 1, r - 1) || !hori.at(c, r - 1) || !hori.at(c + 1, r - 1)
                                     || !hori.at(c - 1, r) || !hori.at(c + 1, r) || !hori.at(c - 1, r + 1)
                                     || !hori.at(c, r + 1) || !hori.at(c + 1, r + 1);
                // Drop clears the cells that touch a standing neighbour, Only clears the others,
                // so the two choices split one plane without overlap.
                if (rinkaku == (outline == Outline::Drop))
                    v = 0;
            }
            remaining_[idx(c, r)] = carvable_[idx(c, r)] = v;
        }
    }
}

int jumpOverCut(const WorkPlanes &p, int c, int r, int sign)
{
    int x = 1;
    while (p.cut(c + sign * x, r))
        ++x;
    // With +1 and +2 cut and +3 uncut the result is 3. An uncut cell at +1 gives 0, as there is
    // nothing to jump over.
    return x > 1 && p.uncut(c + sign * x, r) ? x : 0;
}

int jumpToRowBelow(const WorkPlanes &p, int c, int r, int sign)
{
    // The landing cell is itself already cut; the gain is the uncut cell below it. With +1 and +2
    // cut and only the cell below +2 uncut, the result is 2.
    for (int x = 1; p.cut(c + sign * x, r); ++x)
        if (p.uncut(c + sign * x, r + 1))
            return x;
    return 0;
}

namespace {

// Serpentine order of the 5 x 5 blocks.
constexpr int kBlockRow[25] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4};
constexpr int kBlockCol[25] = {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4};

bool isX(Dir d) { return d == Dir::XF || d == Dir::XR; }

// Writes the runs of one pass. txt2_ is the direction of the open leg and txt3_ the coordinate it
// has reached; tx4_ and ty4_ are the unrotated point emitted last. The planes, geometry, texts and
// output list are borrowed and must outlive the walker.
class Walker {
public:
    Walker(WorkPlanes &p, const Geometry &g, const PassTexts &t, Rules next, QStringList &out)
        : p_(p), g_(g), t_(t), next_(next), out_(out)
    {
    }

    void run(int Col, int Row)
    {
        tx4_ = g_.cellX(Col);
        ty4_ = g_.cellY(Row);
        point_ = g_.pointText(tx4_, ty4_);
        out_ << t_.runComment << QStringLiteral("G00 ") + point_;
        nccode3_.clear();
        out_ << t_.plunge;
        int dx = 0, dy = 0;
        txt2_ = Dir::None;
        for (;;) {
            const Move m = next_(p_, Col + dx, Row + dy);
            if (m.dir == Dir::None)
                break;
            dx += m.dx;
            dy += m.dy;
            i3_ = isX(m.dir) ? g_.cellX(Col + dx) : g_.cellY(Row + dy);
            // Only cells moved to are cleared. The start cell stays uncut until a move lands on
            // it, which lets a run round a ring close on its start.
            p_.clear(Col + dx, Row + dy);
            // The same direction only extends the open leg, so three steps right and two down
            // become two legs, not five.
            if (m.dir == txt2_) {
                txt3_ = i3_;
            } else {
                closeLeg();
                txt3_ = i3_;
                txt2_ = m.dir;
            }
        }
        // txt3 stays 0 until the first move of the call: coordinates of
        // cell centres are never 0 because the side is even.
        if (txt3_ != 0) {
            closeLeg();
            txt3_ = i3_;
            txt2_ = Dir::None;
        }
        const qsizetype r = nccode3_.size();
        if (t_.reciprocate && r > 0) {
            // The feed is written on the first return line only, since F stays in force. No Z is
            // written, so the way back runs at the plunge depth.
            out_ << t_.returnComment << nccode3_[r - 1] + QStringLiteral(" F") + t_.returnFeed;
            for (qsizetype i = r - 2; i >= 0; --i)
                out_ << nccode3_[i];
        }
        // Lifts the tool before the next run, which opens with a rapid XY move.
        out_ << QStringLiteral("G00 Z1.0 F1000");
    }

private:
    void closeLeg()
    {
        // A leg changes one unrotated axis. Before the first leg of a run the direction is None,
        // so the start point itself is emitted.
        if (isX(txt2_))
            tx4_ = txt3_;
        else if (txt2_ != Dir::None)
            ty4_ = txt3_;
        QString point = g_.pointText(tx4_, ty4_);
        out_ << QStringLiteral("G01 ") + point;
        // Stores the point before this leg, not its end. For start S and legs to A and B the list
        // is S, S, A; read backwards from B it leads through A to S.
        nccode3_ << QStringLiteral("G01 ") + point_;
        point_ = std::move(point);
    }

    WorkPlanes &p_;
    const Geometry &g_;
    const PassTexts &t_;
    Rules next_;
    QStringList &out_;
    QStringList nccode3_;
    Dir txt2_ = Dir::None;
    double txt3_ = 0, i3_ = 0, tx4_ = 0, ty4_ = 0;
    QString point_; // "X.. Y.." of the last emitted point (tx4d, ty4d)
};

} // namespace

void carve(WorkPlanes &planes, const Geometry &g, const PassTexts &texts, Rules next, QStringList &program)
{
    const int W = planes.width(), H = planes.height();
    Walker walker(planes, g, texts, next, program);
    for (int pt = 0; pt < 25; ++pt) {
        // The +1 keeps neighbouring blocks apart: 540 rows give 1..108, 109..216 and so on, the
        // last cut off at 538 to spare the border. A run may leave its block; cells it clears
        // elsewhere are skipped later.
        const int Row0 = roundToInt(H / 5.0 * kBlockRow[pt]) + 1;
        const int Row1 = std::min(roundToInt(H / 5.0 * (kBlockRow[pt] + 1)), H - 2);
        const int Col0 = roundToInt(W / 5.0 * kBlockCol[pt]) + 1;
        const int Col1 = std::min(roundToInt(W / 5.0 * (kBlockCol[pt] + 1)), W - 2);
        for (int row = Row0; row <= Row1; ++row)
            for (int col = Col0; col <= Col1; ++col)
                if (planes.uncut(col, row))
                    walker.run(col, row);
    }
}

} // namespace hanko::carving
