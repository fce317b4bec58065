#pragma once
#include <QString>
#include <optional>

#include "document/seal_document.h"

namespace hanko {

// Material and frame planes of a round (elliptic) material, over bmp1's size.
void maruwaku(SealDocument &doc, double size1, double size2, double wakuatu);
// Material and frame planes of a square material; the band is always 10 cells.
void kakuwaku(SealDocument &doc, double size1, double size2, double wakuatu);

// Applies a size item to the open design (the hidden size button): rescales a
// design of another side, rebuilds the frame, drops the selection and resets
// the undo copies. Returns the rescale message when the side changed.
// Throws HankoError for an item that is not in the size list.
std::optional<QString> applyMaterialSize(SealDocument &doc, const QString &item);

// The "白文/朱文" toggle. Takes the button's caption and returns its new one.
QString toggleFrameStyle(SealDocument &doc, const QString &caption);

// A fresh empty design of a size item: black material with its frame.
void buildEmptyDesign(SealDocument &doc, const QString &item);

} // namespace hanko
