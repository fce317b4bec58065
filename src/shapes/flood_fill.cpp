#include "shapes/flood_fill.h"

#include <vector>

#include "shapes/raster_common.h"

namespace hanko {

namespace {

// The regions of a plane around a seed: cells of the seed's value are open,
// the others (and the extra walls) walls.
struct Regions {
    IntPlane labels;
    int32_t seed = 0;
    uint8_t opposite = 0; // the value the seed's cells are not
};

Regions regionsAround(const BytePlane &plane, int w, int h, int x0, int y0, const BytePlane *walls = nullptr)
{
    Regions r;
    r.opposite = plane.at(x0, y0) != 1 ? 1 : 0;
    for (int x = 0; x < w; ++x) {
        const uint8_t *src = &plane.at(x, 0);
        const uint8_t *wall = walls ? &walls->at(x, 0) : nullptr;
        int32_t *dst = &r.labels.at(x, 0);
        for (int y = 0; y < h; ++y)
            dst[y] = src[y] == r.opposite || (wall && wall[y] == 1) ? 1 : 0;
    }
    labelRegions(r.labels, w, h);
    r.seed = r.labels.at(x0, y0);
    return r;
}

int findRoot(std::vector<int32_t> &parent, int32_t a)
{
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

} // namespace

// Two passes with an equivalence table instead of rescanning the rows above at
// every merge: a maze or comb would otherwise cost seconds per click. Only the
// partition into regions matters to the callers. The scan runs down the
// columns because the planes are stored column by column.
void labelRegions(IntPlane &labels, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    std::vector<int32_t> parent;
    parent.reserve(1024);
    parent.resize(3); // provisional labels start at 3, like the final ones
    parent[0] = 0, parent[1] = 1, parent[2] = 2;
    int32_t *const base = labels.data();

    for (int x = 0; x < w; ++x) {
        int32_t *col = base + static_cast<ptrdiff_t>(x) * kPlaneSide;
        const int32_t *left = x > 0 ? col - kPlaneSide : nullptr;
        for (int y = 0; y < h; ++y) {
            if (col[y] != 0)
                continue;
            const int32_t up = y > 0 && col[y - 1] > 1 ? col[y - 1] : 0;
            const int32_t lf = left && left[y] > 1 ? left[y] : 0;
            if (up && lf) {
                col[y] = up;
                if (up != lf) {
                    const int32_t ra = findRoot(parent, up), rb = findRoot(parent, lf);
                    if (ra != rb)
                        parent[std::max(ra, rb)] = std::min(ra, rb);
                }
            } else if (up || lf) {
                col[y] = up ? up : lf;
            } else {
                const int32_t label = static_cast<int32_t>(parent.size());
                parent.push_back(label);
                col[y] = label;
            }
        }
    }

    // Final labels: one per region, numbered from 3 in order of appearance.
    std::vector<int32_t> finalLabel(parent.size(), 0);
    int32_t next = 3;
    for (size_t i = 3; i < parent.size(); ++i) {
        const int32_t r = findRoot(parent, static_cast<int32_t>(i));
        if (finalLabel[r] == 0)
            finalLabel[r] = next++;
        finalLabel[i] = finalLabel[r];
    }
    const auto labelCount = static_cast<int32_t>(finalLabel.size());
    for (int x = 0; x < w; ++x) {
        int32_t *col = base + static_cast<ptrdiff_t>(x) * kPlaneSide;
        for (int y = 0; y < h; ++y)
            if (col[y] > 1 && col[y] < labelCount) // anything else was never marked open
                col[y] = finalLabel[col[y]];
    }
}

void fillRegion(SealDesign &design, int x0, int y0)
{
    const int w = raster::width(design), h = raster::height(design);
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return;
    const Regions r = regionsAround(design.strokes, w, h, x0, y0);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(design.bitmap, y);
        for (int x = 0; x < w; ++x) {
            if (r.labels.at(x, y) == r.seed) {
                design.strokes.at(x, y) = r.opposite;
                row[x] = r.opposite ? raster::inkColour(design, x, y) : raster::backgroundColour(design, x, y);
            }
        }
    }
}

void markRegion(BytePlane &plane, int w, int h, int x0, int y0)
{
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return;
    const Regions r = regionsAround(plane, w, h, x0, y0);
    for (int x = 0; x < w; ++x) {
        uint8_t *cells = &plane.at(x, 0);
        const int32_t *label = &r.labels.at(x, 0);
        for (int y = 0; y < h; ++y)
            cells[y] = label[y] == r.seed ? r.opposite : 0;
    }
}

void liftStroke(SealDocument &doc, int x0, int y0)
{
    const int w = raster::width(doc.design), h = raster::height(doc.design);
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return;
    // What already floats is a wall: a stroke is never taken twice.
    const Regions r = regionsAround(doc.design.strokes, w, h, x0, y0, &doc.selection.lifted);
    raster::forEachPixel(doc.design, doc.selection, [&](int x, int y, uint32_t &designPixel, uint32_t &overlayPixel) {
        // Only ink of the seed's stroke floats; anything else in the selection is dropped.
        const bool lifted = r.labels.at(x, y) == r.seed && doc.design.strokes.at(x, y) == 1;
        raster::setSelected(doc.selection, x, y, overlayPixel, lifted);
        if (lifted)
            raster::clearDesign(doc.design, x, y, designPixel);
    });
    doc.transform.resetForLift();
}

} // namespace hanko
