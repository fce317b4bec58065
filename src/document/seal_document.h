#pragma once
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "document/plane.h"

namespace hanko {

constexpr uint32_t kStroke = 0xFF00FF00u;
constexpr uint32_t kEmpty = 0xFF000000u;
constexpr uint32_t kFrameIndicator = 0x00FF0000u;
constexpr uint32_t kOutsideIndicator = 0x000000FFu;
constexpr uint32_t kOverlaySelected = 0xFF888888u;

// Where a bend is anchored; None until a side is chosen.
enum class BendSide { None, Left, Right, Top, Bottom, Center };

// The bend side of its script word ("left", "right", "top", "buttom", "center").
std::optional<BendSide> parseBendSide(const QString &word);

// The saved design: what a design file holds, as a copyable value.
struct SealDesign {
    BytePlane strokes;  // 1 = ink
    BytePlane material; // 1 = on the material face
    BytePlane frame;    // 1 = frame ring
    QImage bitmap;      // the planes under the colour rule, as shown and saved

    int side() const { return bitmap.width(); }

    // Colour of a cell under the design colour rule.
    HANKO_NO_COVERAGE uint32_t ruleColour(int x, int y) const
    {
        const uint32_t base = strokes.at(x, y) ? kStroke : kEmpty;
        if (frame.at(x, y))
            return base | kFrameIndicator;
        if (!material.at(x, y))
            return base | kOutsideIndicator;
        return base;
    }

    void readBitmap(); // strokes from the bitmap's green, then the bitmap repainted by the rule
    void render();     // the bitmap from the planes, without reading it first
    bool isSquare() const; // square material (a corner cell lies on the face)
    bool hasFrame() const; // a frame ring (the red-text style)
};

// The floating selection: as lifted and as transformed, with its overlay bitmap.
struct SelectionPlanes {
    BytePlane lifted; // the selection as lifted
    BytePlane moved;  // the selection as transformed
    QImage overlay;   // drawn over the design: the selection and the tools' guides

    void readOverlay(); // lifted and moved from the overlay's alpha, the overlay repainted
};

// What the arrows have done to the floating selection so far.
struct TransformParameters {
    int offsetX = 0, offsetY = 0;
    int zoomX = 0, zoomY = 0;       // growth in cells
    int bendX = 0, bendY = 0;       // bend depth
    int thickenX = 0, thickenY = 0; // line width change
    BendSide bendSide = BendSide::None;

    // A new lift starts unmoved, unbent and at its own width; the zoom is
    // cleared by the commit.
    void resetForLift();
};

// The seal document: the saved design, the floating selection and its
// transform. The shared workspace owns one.
class SealDocument {
public:
    SealDocument();

    SealDesign design;
    SelectionPlanes selection;
    TransformParameters transform;

    int side() const { return design.side(); }

    void clearOverlay(); // the overlay transparent at the design's size, then read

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
