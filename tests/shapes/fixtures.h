#pragma once
#include <initializer_list>
#include <string>

#include "document/seal_document.h"

// Small designs drawn in code for the shape tests.
namespace hanko::fx {

// An empty design of the given side, all of it on the material, no frame.
inline void blank(SealDocument &doc, int side = 40)
{
    doc.reset();
    doc.design.bitmap = makeBitmap(side, kEmpty);
    doc.selection.overlay = makeBitmap(side);
    doc.design.material.fill(1, side, side);
    doc.design.render();
}

// Sets strokes over an inclusive rectangle and repaints the bitmap.
inline void ink(SealDocument &doc, int x0, int y0, int x1, int y1, uint8_t v = 1)
{
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            doc.design.strokes.at(x, y) = v;
    doc.design.render();
}

// Draws a picture with '#' for ink at (ox, oy); other characters leave cells alone.
inline void draw(SealDocument &doc, int ox, int oy, std::initializer_list<const char *> rows)
{
    int y = oy;
    for (const char *r : rows) {
        for (int x = 0; r[x]; ++x)
            if (r[x] == '#')
                doc.design.strokes.at(ox + x, y) = 1;
        ++y;
    }
    doc.design.render();
}

// A region of a plane as text: '#' for 1, '.' for 0, rows separated by '\n'.
inline std::string dump(const BytePlane &p, int x0, int y0, int w, int h)
{
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x)
            s += p.at(x, y) ? '#' : '.';
        s += '\n';
    }
    return s;
}

inline std::string picture(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *r : rows)
        (s += r) += '\n';
    return s;
}

inline int count(const BytePlane &p, int w, int h)
{
    int n = 0;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            n += p.at(x, y) == 1;
    return n;
}

// Cells where the bitmap differs from the design colour rule (0 when it holds everywhere).
inline int ruleMismatches(const SealDocument &doc)
{
    int n = 0;
    for (int y = 0; y < doc.design.bitmap.height(); ++y) {
        const uint32_t *row = rowOf(doc.design.bitmap, y);
        for (int x = 0; x < doc.design.bitmap.width(); ++x)
            n += row[x] != doc.design.ruleColour(x, y);
    }
    return n;
}

// Cells where the overlay differs from moved shown green on transparent.
inline int overlayMismatches(const SealDocument &doc)
{
    int n = 0;
    for (int y = 0; y < doc.design.bitmap.height(); ++y) {
        const uint32_t *row = rowOf(doc.selection.overlay, y);
        for (int x = 0; x < doc.design.bitmap.width(); ++x)
            n += row[x] != (doc.selection.moved.at(x, y) ? kStroke : 0u);
    }
    return n;
}

} // namespace hanko::fx
