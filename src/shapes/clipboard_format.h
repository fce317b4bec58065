#pragma once
#include <QByteArray>
#include <QImage>

class QMimeData;

#include "document/seal_document.h"

namespace hanko {

// The device-independent bitmap block a copy puts on the clipboard: a 40-byte
// header (width, height negated so rows run top down, 1 plane, 32 bits, no
// compression) and the pixels top row first, 4 bytes each (blue, green, red,
// alpha). An empty bitmap gives width 1, height -1 and no pixels.
QByteArray dibBlock(const QImage &bitmap);

// The BMP file image around a block read from the clipboard: the 14-byte file
// header, then the block.
QByteArray bmpFileFromDib(const QByteArray &block);

// Decodes a clipboard block; a null image when it is not one or claims more
// than kMaxPicturePixels (refused from its header, before decoding).
QImage readDib(const QByteArray &block);

// The picture on the clipboard, read with the same bound: a null image when
// there is none; throws HankoError when it cannot be read or is too large.
// ours: this program put it there (then it is taken as the picture it is).
QImage clipboardPicture(const QMimeData *mime, bool ours);

// Pastes a picture as the new floating selection: stretched to the design,
// its ink lifted into lifted and moved and shown on the overlay. A picture
// made by this program (opaque green on transparent) keeps its green; any
// other is read as dark ink on a light ground. The move, bend and width
// parameters start again; the design is not touched.
void pasteIntoSelection(SealDocument &doc, const QImage &picture);

} // namespace hanko
