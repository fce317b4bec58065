#include "shapes/flood_fill.h"

#include <vector>

#include "shapes/raster_common.h"

namespace hanko {

namespace {

bool inside(const SealDocument &doc, int x, int y)
{
    return x >= 0 && y >= 0 && x < raster::width(doc) && y < raster::height(doc);
}

// Marks dataAry from a plane: cells of the seed's value are open (0), the
// others walls (1). Returns the opposite value ("border").
uint8_t markFrom(SealDocument &doc, const BytePlane &plane, int x0, int y0)
{
    const uint8_t border = plane.at(x0, y0) != 1 ? 1 : 0;
    const int w = raster::width(doc), h = raster::height(doc);
    for (int x = 0; x < w; ++x) {
        const uint8_t *src = &plane.at(x, 0);
        int32_t *dst = &doc.dataAry.at(x, 0);
        for (int y = 0; y < h; ++y)
            dst[y] = src[y] == border ? 1 : 0;
    }
    return border;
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
void MyFloodBase(SealDocument &doc, bool /*border2*/)
{
    const int w = raster::width(doc), h = raster::height(doc);
    if (w <= 0 || h <= 0)
        return;
    std::vector<int32_t> parent;
    parent.reserve(1024);
    parent.resize(3); // provisional labels start at 3, like the final ones
    parent[0] = 0, parent[1] = 1, parent[2] = 2;
    int32_t *const base = doc.dataAry.data();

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
    const auto labels = static_cast<int32_t>(finalLabel.size());
    for (int x = 0; x < w; ++x) {
        int32_t *col = base + static_cast<ptrdiff_t>(x) * kPlaneSide;
        for (int y = 0; y < h; ++y)
            if (col[y] > 1 && col[y] < labels) // anything else was never marked open
                col[y] = finalLabel[col[y]];
    }
}

void MyFloodFill(SealDocument &doc, int x0, int y0, bool neu)
{
    if (!inside(doc, x0, y0))
        return;
    const uint8_t border = markFrom(doc, doc.BmpAry1, x0, y0);
    MyFloodBase(doc, false);
    const int32_t seed = doc.dataAry.at(x0, y0);
    const int w = raster::width(doc), h = raster::height(doc);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(doc.bmp1, y);
        for (int x = 0; x < w; ++x) {
            if (neu)
                doc.BmpAry1.at(x, y) = 0;
            if (doc.dataAry.at(x, y) == seed) {
                doc.BmpAry1.at(x, y) = border;
                row[x] = border ? raster::inkColour(doc, x, y) : raster::backgroundColour(doc, x, y);
            }
        }
    }
}

void MyFloodFill2(SealDocument &doc, int x0, int y0, bool neu)
{
    if (!inside(doc, x0, y0))
        return;
    const uint8_t border = markFrom(doc, doc.BmpAry3, x0, y0);
    MyFloodBase(doc, false);
    const int32_t seed = doc.dataAry.at(x0, y0);
    const int w = raster::width(doc), h = raster::height(doc);
    for (int x = 0; x < w; ++x) {
        uint8_t *sel = &doc.BmpAry3.at(x, 0);
        const int32_t *label = &doc.dataAry.at(x, 0);
        for (int y = 0; y < h; ++y) {
            if (neu)
                sel[y] = 0;
            if (label[y] == seed)
                sel[y] = border;
        }
    }
}

void MyFloodsentaku(SealDocument &doc, int x0, int y0, bool /*neu*/)
{
    if (!inside(doc, x0, y0))
        return;
    markFrom(doc, doc.BmpAry1, x0, y0);
    const int w = raster::width(doc), h = raster::height(doc);
    // What already floats is a wall: a stroke is never taken twice.
    for (int x = 0; x < w; ++x) {
        const uint8_t *sel = &doc.BmpAry3.at(x, 0);
        int32_t *mark = &doc.dataAry.at(x, 0);
        for (int y = 0; y < h; ++y)
            if (sel[y] == 1)
                mark[y] = 1;
    }
    MyFloodBase(doc, false);
    const int32_t seed = doc.dataAry.at(x0, y0);

    raster::forEachPixel(doc, [&](int x, int y, uint32_t &design, uint32_t &overlay) {
        // Only ink of the seed's stroke floats; anything else in the selection is dropped.
        const bool lifted = doc.dataAry.at(x, y) == seed && doc.BmpAry1.at(x, y) == 1;
        raster::setSelected(doc, x, y, overlay, lifted);
        if (lifted)
            raster::clearDesign(doc, x, y, design);
    });
    doc.resetSelectionParameters();
}

} // namespace hanko
