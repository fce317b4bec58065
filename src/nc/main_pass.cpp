#include "nc/main_pass.h"

#include "nc/carving_walk.h"

namespace hanko {

using namespace carving;

namespace {

// xf > xr: more uncut cells right of c than left of it. Stops at the end of
// the shorter side, so a long row is not scanned at every step.
bool rightRunLonger(const WorkPlanes &p, int c, int r)
{
    for (int k = 1;; ++k) {
        const bool right = p.uncut(c + k, r), left = p.uncut(c - k, r);
        if (!right || !left)
            return right;
    }
}

Move mainMove(const WorkPlanes &p, int c, int r)
{
    if (p.uncut(c - 1, r) && rightRunLonger(p, c, r))
        return {-1, 0, Dir::XR};
    if (p.uncut(c + 1, r))
        return {1, 0, Dir::XF};
    if (p.uncut(c - 1, r))
        return {-1, 0, Dir::XR};
    if (const int x = jumpOverCut(p, c, r, 1))
        return {x, 0, Dir::XF};
    if (const int x = jumpOverCut(p, c, r, -1))
        return {-x, 0, Dir::XR};
    if (p.uncut(c, r + 1))
        return {0, 1, Dir::YF};
    if (const int x = jumpToRowBelow(p, c, r, 1))
        return {x, 0, Dir::XF};
    if (const int x = jumpToRowBelow(p, c, r, -1))
        return {-x, 0, Dir::XR};
    if (p.uncut(c, r - 1))
        return {0, -1, Dir::YR};
    return {};
}

} // namespace

void mainPasses(const BytePlane &carving, int W, int H, const NcSettings &s, QStringList &program)
{
    const Geometry g = geometry(W, H, s);
    WorkPlanes planes(carving, W, H,
                      s.depthMain != s.depthContour ? WorkPlanes::Outline::Drop : WorkPlanes::Outline::Keep);
    const PassTexts texts("(1honbori-1)", "(2honbori-2)", s.depthMain, s.feedMain, s);
    carve(planes, g, texts, mainMove, program);
}

} // namespace hanko
