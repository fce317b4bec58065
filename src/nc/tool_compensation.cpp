#include "nc/tool_compensation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/hanko_error.h"
#include "nc/carving_walk.h"
#include "nc/preview.h"

namespace hanko {

void compensateForTool(BytePlane &carving, const SealDesign &design, const NcSettings &s)
{
    const int W = std::min(design.bitmap.width(), kPlaneSide), H = std::min(design.bitmap.height(), kPlaneSide);
    bool ok = false;
    const double depth = s.depthMain.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(depth))
        throw HankoError(QStringLiteral("彫刻深さが数値ではありません: \"%1\"").arg(s.depthMain));
    const double pixelMm = parseDiameter(s.diameter) / (H - 2 * carving::kMargin);
    // The tool's reach in cells from a cell's centre.
    const double reach = s.tool.radiusAt(depth) / pixelMm;
    // A printing cell (dx, dy) away is touched when the tool's circle comes
    // closer than its radius to the cell's square.
    std::vector<std::pair<int, int>> near;
    const int n = static_cast<int>(std::ceil(reach + 0.5));
    for (int dx = -n; dx <= n; ++dx) {
        for (int dy = -n; dy <= n; ++dy) {
            const double gx = std::max(std::abs(dx) - 0.5, 0.0), gy = std::max(std::abs(dy) - 0.5, 0.0);
            if ((dx || dy) && gx * gx + gy * gy < reach * reach)
                near.emplace_back(dx, dy);
        }
    }
    const bool framed = design.hasFrame();
    std::vector<uint8_t> prints(static_cast<size_t>(W) * H);
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y)
            prints[static_cast<size_t>(x) * H + y] = designPrints(design, framed, x, y);
    std::vector<std::pair<int, int>> taken;
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            if (!carving.at(x, y))
                continue;
            for (const auto &[dx, dy] : near) {
                const int qx = x + dx, qy = y + dy;
                if (qx >= 0 && qy >= 0 && qx < W && qy < H && prints[static_cast<size_t>(qx) * H + qy]) {
                    taken.emplace_back(x, y);
                    break;
                }
            }
        }
    }
    for (const auto &[x, y] : taken)
        carving.at(x, y) = 0;
}

} // namespace hanko
