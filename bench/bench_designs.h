#pragma once
// Designs on the largest material (角24, 520 x 520) shared by the benchmarks.
#include "document/seal_document.h"
#include "shapes/frames.h"

namespace hanko::bench {

// White-text style with the whole face carved but for 2-pixel ribs every 60
// pixels: many large areas whose rows are nearly the full side.
inline SealDocument framelessCarved()
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("角24"));
    toggleFrameStyle(doc.design, FrameStyle::White);
    for (int x = 0; x < 520; ++x)
        for (int y = 0; y < 520; ++y)
            doc.design.strokes.at(x, y) = doc.design.material.at(x, y) && x % 60 > 1 && y % 60 > 1;
    doc.design.render();
    return doc;
}

} // namespace hanko::bench
