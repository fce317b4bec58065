#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

#include "document/plane.h"

namespace hanko {

constexpr uint32_t kStroke = 0xFF00FF00u;
constexpr uint32_t kEmpty = 0xFF000000u;
constexpr uint32_t kFrameIndicator = 0x00FF0000u;
constexpr uint32_t kOutsideIndicator = 0x000000FFu;
constexpr uint32_t kOverlaySelected = 0xFF888888u;

// The seal design: the saved planes, the editor's working planes and bitmaps,
// and the selection parameters. One editor window owns one.
class SealDocument {
public:
    SealDocument();

    // Saved state of a design.
    BytePlane BmpAry1;     // design: 1 = stroke
    BytePlane BmpAryInzai; // material: 1 = on the material face
    BytePlane BmpAryWaku;  // frame: 1 = frame ring
    // Working state.
    BytePlane BmpAry3;     // selection as lifted
    BytePlane BmpAry4;     // selection as transformed
    BytePlane BmpAryHori;  // carving plane (1 = cut), or print plane in the preview
    IntPlane dataAry;      // flood-fill scratch: 0 open, 1 wall, >= 3 labels

    QImage bmp1, bmp3, bmp5, bmp1bak, bmp1prebak;

    // Pointer and selection state.
    int preX = 0, preY = 0, x1 = 0, y1 = 0, x00 = 0, y00 = 0;
    int offx = 0, offy = 0, zmX = 0, zmY = 0, wanX = 0, wanY = 0, futoX = 0, futoY = 0;
    QString wanpos;
    bool previewmode = false;

    int side() const { return bmp1.width(); }

    // Colour of a cell under the design colour rule.
    uint32_t ruleColour(int x, int y) const
    {
        const uint32_t base = BmpAry1.at(x, y) ? kStroke : kEmpty;
        if (BmpAryWaku.at(x, y))
            return base | kFrameIndicator;
        if (!BmpAryInzai.at(x, y))
            return base | kOutsideIndicator;
        return base;
    }

    void MyClearner();          // design reading: BmpAry1 from bmp1's green, bmp1 repainted
    void MyClearner2();         // overlay reading: BmpAry3/4 from bmp3's alpha
    void renderDesign();        // bmp1 from the planes, without reading it first
    bool kakumaru_hanbetsu() const; // square material
    bool waku_hanbetsu() const;     // frame present (red-text style)
    void resetSelectionParameters(); // the document half of entering transform mode
    void clearOverlay();             // bmp3 transparent at bmp1's size, then overlay reading
    void refreshUndoCopies();        // bmp1 into bmp1bak and bmp1prebak

    // The document as window creation leaves it: planes empty, bitmaps 250 x 250.
    void reset();
};

// Pixel word access on a 32-bit image's scan lines.
inline uint32_t *rowOf(QImage &img, int y) { return reinterpret_cast<uint32_t *>(img.scanLine(y)); }
inline const uint32_t *rowOf(const QImage &img, int y)
{
    return reinterpret_cast<const uint32_t *>(img.constScanLine(y));
}

// A transparent or filled ARGB32 image of the given side.
QImage makeBitmap(int side, uint32_t fill = 0);

} // namespace hanko
