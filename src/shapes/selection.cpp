#include "shapes/selection.h"

#include "shapes/raster_common.h"
#include "shapes/reshaping.h"

namespace hanko {

void renderSelection(SealDocument &doc, bool stretching)
{
    const int W = doc.bmp1.width(), H = doc.bmp1.height();
    kakutyo2(doc, doc.offx - doc.zmX, doc.offy - doc.zmY, W + doc.offx + doc.zmX, H + doc.offy + doc.zmY,
             stretching);
    wankyokut(doc, stretching);
    wankyokuy(doc, stretching);
    senfutoy(doc);
}

void arrowPress(SealDocument &doc, TransformChoice choice, Arrow arrow, int step, bool stretching)
{
    const int s = step;
    const bool up = arrow == Arrow::Up, down = arrow == Arrow::Down;
    const bool left = arrow == Arrow::Left, right = arrow == Arrow::Right;
    switch (choice) {
    case TransformChoice::Move:
        doc.offy += up ? -s : down ? s : 0;
        doc.offx += left ? -s : right ? s : 0;
        break;
    case TransformChoice::Grow:
        doc.zmY += up ? s : down ? -s : 0;
        doc.zmX += left ? -s : right ? s : 0;
        break;
    case TransformChoice::Thicken:
        doc.futoY += up ? 1 : down ? -1 : 0;
        doc.futoX += left ? -1 : right ? 1 : 0;
        break;
    case TransformChoice::Bend: {
        const BendSide p = doc.wanpos;
        const bool centre = p == BendSide::Center;
        const bool sideways = p == BendSide::Left || p == BendSide::Right;
        const bool upright = p == BendSide::Top || p == BendSide::Bottom;
        if (centre || sideways)
            doc.wanY += up ? -s : down ? s : 0;
        if (centre || upright)
            doc.wanX += left ? -s : right ? s : 0;
        break;
    }
    case TransformChoice::Other:
        break;
    }
    renderSelection(doc, stretching);
}

void commitSelection(SealDocument &doc)
{
    raster::blankOverlay(doc);
    const int w = raster::width(doc), h = raster::height(doc);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = rowOf(doc.bmp1, y);
        for (int x = 0; x < w; ++x) {
            if (doc.BmpAry4.at(x, y) == 1)
                doc.BmpAry1.at(x, y) = 1;
            doc.BmpAry3.at(x, y) = 0;
            row[x] = doc.ruleColour(x, y);
        }
    }
    doc.zmX = doc.zmY = doc.offx = doc.offy = 0;
}

void selectAll(SealDocument &doc)
{
    doc.resetSelectionParameters();
    raster::forEachPixel(doc, [&](int x, int y, uint32_t &design, uint32_t &overlay) {
        raster::setSelected(doc, x, y, overlay, doc.BmpAry1.at(x, y) == 1);
        raster::clearDesign(doc, x, y, design);
    });
}

void reselect(SealDocument &doc)
{
    doc.resetSelectionParameters();
    raster::forEachPixel(doc, [&](int x, int y, uint32_t &design, uint32_t &overlay) {
        if (doc.BmpAry4.at(x, y) == 1) {
            raster::setSelected(doc, x, y, overlay, doc.BmpAry1.at(x, y) == 1);
            raster::clearDesign(doc, x, y, design);
        } else {
            raster::setSelected(doc, x, y, overlay, false);
        }
    });
}

void invertSelection(SealDocument &doc)
{
    raster::forEachPixel(doc, [&](int x, int y, uint32_t &design, uint32_t &overlay) {
        const bool wasInk = doc.BmpAry1.at(x, y) == 1;
        const bool wasLifted = doc.BmpAry3.at(x, y) == 1;
        design = (wasLifted ? kStroke : kEmpty) | raster::tint(doc, x, y);
        raster::setSelected(doc, x, y, overlay, wasInk);
        doc.BmpAry1.at(x, y) = wasLifted ? 1 : 0;
    });
}

void drawRectangleOutline(SealDocument &doc, int x1, int y1, int x2, int y2)
{
    raster::sizeOverlay(doc);
    const int w = raster::width(doc), h = raster::height(doc);
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (w <= 0 || h <= 0)
        return;
    auto row = [&](int y) {
        if (y < 0 || y >= h)
            return;
        uint32_t *line = rowOf(doc.bmp3, y);
        for (int x = std::max(left, 0); x <= std::min(right, w - 1); ++x)
            line[x] = kStroke;
    };
    auto column = [&](int x) {
        if (x < 0 || x >= w)
            return;
        for (int y = std::max(top, 0); y <= std::min(bottom, h - 1); ++y)
            rowOf(doc.bmp3, y)[x] = kStroke;
    };
    row(top);
    row(bottom);
    column(left);
    column(right);
}

} // namespace hanko
