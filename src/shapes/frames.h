#pragma once
#include <QString>
#include <optional>

#include "document/seal_document.h"

namespace hanko {

// "丸枠" (round frame): material and frame planes of a round (elliptic)
// material, over the bitmap's size.
void maruwaku(SealDesign &design, double size1, double size2, double wakuatu);
// "角枠" (square frame): material and frame planes of a square material; the
// band is always 10 cells.
void kakuwaku(SealDesign &design, double size1, double size2, double wakuatu);

// Applies a size item to the open design (the hidden size button): rescales a
// design of another side, rebuilds the frame and drops the selection. Returns
// the rescale message when the side changed.
// Throws HankoError for an item that is not in the size list.
std::optional<QString> applyMaterialSize(SealDocument &doc, const QString &item);

// The style the "白文/朱文" button switches to: white text (no frame) or red
// text (framed).
enum class FrameStyle { White, Red };

// The style the button offers for a loaded design: white when it has a frame.
FrameStyle offeredFrameStyle(const SealDesign &design);

// The "白文/朱文" toggle: applies the offered style, returns the one offered next.
FrameStyle toggleFrameStyle(SealDesign &design, FrameStyle offered);

// A fresh empty design of a size item: black material with its frame.
void buildEmptyDesign(SealDocument &doc, const QString &item);

} // namespace hanko
