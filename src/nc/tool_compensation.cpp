#include "nc/tool_compensation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/hanko_error.h"
#include "nc/carving_walk.h"
#include "nc/nc_number.h"
#include "nc/preview.h"

namespace hanko {

namespace {

constexpr int64_t kFar = std::numeric_limits<int64_t>::max() / 4;

// The lower envelope of the parabolas (p - q)^2 + f(q) over the columns q that
// have a finite f, read at the points p asked for (Felzenszwalb and
// Huttenlocher's distance transform). Every number is a whole number, so the
// minimum is exact; only the breakpoints are divided, and a query point that
// lands near one gets the same value from either side.
class Envelope {
public:
    void build(const std::vector<int64_t> &f, int step)
    {
        at_.clear();
        from_.clear();
        // meet() reads f by this step while the envelope is built.
        f_ = &f;
        step_ = step;
        for (int i = 0; i < int(f.size()); ++i) {
            if (f[size_t(i)] >= kFar)
                continue;
            const int64_t q = int64_t(i) * step;
            while (!at_.empty()) {
                const double s = meet(at_.back(), q, f);
                if (s > from_.back())
                    break;
                at_.pop_back();
                from_.pop_back();
            }
            from_.push_back(at_.empty() ? -std::numeric_limits<double>::infinity() : meet(at_.back(), q, f));
            at_.push_back(q);
        }
        k_ = 0;
    }
    bool empty() const { return at_.empty(); }
    // Points must be asked in increasing order.
    int64_t at(int64_t p)
    {
        while (k_ + 1 < at_.size() && from_[k_ + 1] <= double(p))
            ++k_;
        const int64_t q = at_[k_];
        return (p - q) * (p - q) + (*f_)[size_t(q / step_)];
    }

private:
    double meet(int64_t q1, int64_t q2, const std::vector<int64_t> &f) const
    {
        const int64_t a = f[size_t(q2 / step_)] + q2 * q2, b = f[size_t(q1 / step_)] + q1 * q1;
        return double(a - b) / double(2 * (q2 - q1));
    }

    std::vector<int64_t> at_;
    std::vector<double> from_;
    const std::vector<int64_t> *f_ = nullptr;
    int step_ = 1;
    size_t k_ = 0;
};

} // namespace

void compensateForTool(BytePlane &carving, const SealDesign &design, const NcSettings &s)
{
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    bool ok = false;
    const double depth = s.depthMain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(depth))
        throw HankoError(QStringLiteral("彫刻深さが数値ではありません: \"%1\"").arg(s.depthMain));
    const double material = parseDiameter(s.diameter);
    const double toolWidth = 2 * s.tool.radiusAt(depth);
    // Such a tool would take every cell: no program could keep a stroke.
    if (toolWidth > material)
        throw HankoError(QStringLiteral("工具の幅（彫刻深さで %1 mm）が材料（%2 mm）より広いため、工具径補正ができません。\n"
                                        "工具か材料の大きさを見直してください。")
                             .arg(generalNumber(toolWidth), generalNumber(material)));
    const double pixelMm = material / (H - 2 * carving::kMargin);
    // The tool's reach in cells from a cell's centre.
    const double reach = s.tool.radiusAt(depth) / pixelMm;
    const double reachSquared = reach * reach;
    if (W <= 0 || H <= 0)
        return;
    // A cell to cut is taken when the tool's circle at its centre comes closer
    // than its radius to the square of a printing cell: the gaps are
    // g(d) = max(|d| - 0.5, 0) across and down. Counted in half cells (2g),
    // each squared gap is a whole number, and the nearest printing square is
    // found for every cell at once: down each column, then across with the
    // envelope of the columns, read half a cell to either side, where
    // (2x -+ 1 - 2qx)^2 is (2g)^2 for the columns beyond.
    const bool framed = design.hasFrame();
    // down[x * H + y]: (2g)^2 to the nearest printing cell in column x.
    std::vector<int64_t> down(static_cast<size_t>(W) * H, kFar);
    for (int x = 0; x < W; ++x) {
        int64_t *col = &down[static_cast<size_t>(x) * H];
        int last = -1;
        for (int y = 0; y < H; ++y) {
            if (designPrints(design, framed, x, y))
                last = y;
            if (last >= 0) {
                const int64_t g = y == last ? 0 : 2 * (y - last) - 1;
                col[y] = g * g;
            }
        }
        last = -1;
        for (int y = H - 1; y >= 0; --y) {
            if (col[y] == 0)
                last = y;
            if (last >= 0) {
                const int64_t g = y == last ? 0 : 2 * (last - y) - 1;
                col[y] = std::min(col[y], g * g);
            }
        }
    }
    std::vector<int64_t> row(static_cast<size_t>(W));
    Envelope envelope;
    std::vector<std::pair<int, int>> taken;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            row[size_t(x)] = down[static_cast<size_t>(x) * H + y];
        envelope.build(row, 2);
        if (envelope.empty())
            continue;
        for (int x = 0; x < W; ++x) {
            if (!carving.at(x, y))
                continue;
            // Cells to cut never print, so the nearest printing square is another
            // cell. The points 2x - 1, 2x + 1 never decrease along the row.
            const int64_t left = envelope.at(2 * int64_t(x) - 1), right = envelope.at(2 * int64_t(x) + 1);
            const int64_t nearest = std::min({row[size_t(x)], left, right});
            if (double(nearest) / 4 < reachSquared)
                taken.emplace_back(x, y);
        }
    }
    for (const auto &[x, y] : taken)
        carving.at(x, y) = 0;
}

} // namespace hanko
