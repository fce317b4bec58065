/*
 * Cuts the band of cells along the standing parts by giving the shared walk an outline-only plane
 * and its own move rules. The rules try uncut neighbours first, then jumps across cells already
 * cut, and end the run when neither is found.
 */
#include "nc/contour_pass.h"

#include <cmath>

#include "base/hanko_error.h"
#include "nc/carving_walk.h"

namespace hanko {

using namespace carving;

namespace {

// Right, down, left, up: the tool follows an outline band round its area.
Move contourMove(const WorkPlanes &p, int c, int r)
{
    if (p.uncut(c + 1, r))
        return {1, 0, Dir::XF};
    if (p.uncut(c, r + 1))
        return {0, 1, Dir::YF};
    if (p.uncut(c - 1, r))
        return {-1, 0, Dir::XR};
    if (p.uncut(c, r - 1))
        return {0, -1, Dir::YR};
    if (const int x = jumpOverCut(p, c, r, 1))
        return {x, 0, Dir::XF};
    if (const int x = jumpOverCut(p, c, r, -1))
        return {-x, 0, Dir::XR};
    // Lands on a cut cell, but the next call finds an uncut cell to the right or below, so the run
    // still advances.
    if (const int x = jumpToRowBelow(p, c, r, 1))
        return {x, 0, Dir::XF};
    if (const int x = jumpToRowBelow(p, c, r, -1))
        return {-x, 0, Dir::XR};
    return {};
}

} // namespace

void contourPasses(const BytePlane &carving, int W, int H, const NcSettings &s, QStringList &program)
{
    const Geometry g = geometry(W, H, s);
    // The parsed depth is only a check; the plunge line carries the setting's text. Like
    // geometry(), it throws before anything is appended to program.
    bool ok = false;
    const double depth = s.depthContour.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(depth))
        throw HankoError(QStringLiteral("彫刻深さが数値ではありません: \"%1\"").arg(s.depthContour));
    WorkPlanes planes(carving, W, H, WorkPlanes::Outline::Only);
    const PassTexts texts("(3rinkaku-1)", "(4rinkaku-2)", s.depthContour, s.feedContour, s);
    carve(planes, g, texts, contourMove, program);
}

} // namespace hanko
