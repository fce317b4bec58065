#include "shapes/tool_actions.h"

#include <algorithm>
#include <QPainter>

#include "shapes/corners.h"
#include "shapes/decompose_duplicate.h"
#include "shapes/flood_fill.h"
#include "shapes/raster_common.h"
#include "shapes/selection.h"

namespace hanko {

void fillRelease(SealDocument &doc, int x, int y)
{
    fillRegion(doc.design, x, y);
    raster::blankOverlay(doc.selection, doc.design);
}

void cornerRelease(SealDocument &doc, CornerShape shape, int x1, int y1, int x2, int y2)
{
    raster::blankOverlay(doc.selection, doc.design);
    if (shape == CornerShape::Round)
        kadomaru(doc.design, x1, y1, x2, y2);
    else
        tyokkaku(doc.design, x1, y1, x2, y2);
    doc.design.readBitmap();
}

void rectangleSelection(SealDocument &doc, int x1, int y1, int x2, int y2)
{
    raster::blankOverlay(doc.selection, doc.design);
    drawRectangleOutline(doc.selection, doc.design, x1, y1, x2, y2);
    doc.selection.readOverlay();
    markRegion(doc.selection.lifted, raster::width(doc.design), raster::height(doc.design), 0, 0);
    // The corner fill misses outside cells when the outline runs through the
    // corner cell (it then marks nothing) or splits the outside in two (a
    // rectangle across the whole width or height): the whole design, or the
    // far part of it, would be cut. Outside a rectangle is known exactly.
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    const int w = raster::width(doc.design), h = raster::height(doc.design);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x < left || x > right || y < top || y > bottom)
                doc.selection.lifted.at(x, y) = 1;
    liftInsideOutline(doc);
    doc.transform.resetForLift();
}

void closeOutlineSelection(SealDocument &doc, const QPolygon &vertices)
{
    doc.selection.readOverlay();
    const int w = raster::width(doc.design), h = raster::height(doc.design);
    if (w <= 0 || h <= 0)
        return;
    QImage inside(w, h, QImage::Format_Grayscale8);
    inside.fill(0);
    {
        QPainter painter(&inside);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        QPolygonF centres;
        for (const QPoint &v : vertices)
            centres << QPointF(v.x() + 0.5, v.y() + 0.5);
        painter.drawPolygon(centres, Qt::OddEvenFill);
    }
    // lifted = 1 on the outline; decompose wants 1 exactly outside.
    for (int y = 0; y < h; ++y) {
        const uchar *row = inside.constScanLine(y);
        for (int x = 0; x < w; ++x)
            doc.selection.lifted.at(x, y) = doc.selection.lifted.at(x, y) == 1 || row[x] != 0 ? 0 : 1;
    }
    liftInsideOutline(doc);
    doc.transform.resetForLift();
}

bool pointSelection(SealDocument &doc, int x, int y)
{
    if (x < 0 || y < 0 || x >= raster::width(doc.design) || y >= raster::height(doc.design) || doc.design.strokes.at(x, y) != 1)
        return false;
    doc.selection.readOverlay();
    liftStroke(doc, x, y);
    return true;
}

} // namespace hanko
