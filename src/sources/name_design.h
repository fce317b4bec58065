#pragma once
#include <QByteArray>
#include <functional>

#include "document/seal_document.h"
#include "sources/name_request.h"
#include "sources/web_image.h"

namespace hanko {

enum class NameDesignOutcome {
    Built,         // the shop's image is the new design
    Empty,         // no surname: an empty framed design, no request made
    ImageNotFound, // the request failed: an empty framed design
};

using ImageFetcher = std::function<WebImage(const QByteArray &url)>;
using BaseAddress = std::function<QString()>;

// A new design from a name (the name panel's "ＯＫ"): asks the shop for the
// seal image when a surname is given, builds the material and frame of the
// size item, reads the image's green channel into the design and resets the
// overlay. The returned image is scaled to the design side
// (nearest pixel) when its size differs. A body that is not an image throws
// HankoError and leaves the document as it was; so does an unknown size item.
// httpBase is asked only when a request is made.
NameDesignOutcome newNameDesign(SealDocument &doc, const NameRequest &r, const BaseAddress &httpBase,
                                const ImageFetcher &fetch);

} // namespace hanko
