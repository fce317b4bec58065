/*
 * Makes a new design from a name request, either an empty framed one or one built on a fetched
 * seal image. The size item is checked and the image fetched before the document is touched, so an
 * exception from either leaves the old design whole. After that the bitmap, the frame and the
 * overlay are replaced together.
 */
#include "sources/name_design.h"

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/frames.h"

namespace hanko {

NameDesignOutcome newNameDesign(SealDocument &doc, const NameRequest &r, const BaseAddress &httpBase,
                                const ImageFetcher &fetch)
{
    const auto m = materialFromItem(r.sizeItem);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(r.sizeItem));
    if (r.sei.isEmpty()) {
        buildEmptyDesign(doc, r.sizeItem);
        return NameDesignOutcome::Empty;
    }
    const WebImage got = fetch(nameImageUrl(httpBase(), r));
    if (got.status == WebImage::NotAnImage)
        throw HankoError(got.detail);
    if (got.status == WebImage::RequestFailed) {
        // An empty design of the chosen size, never one whose frame and
        // bitmap disagree in size.
        buildEmptyDesign(doc, r.sizeItem);
        return NameDesignOutcome::ImageNotFound;
    }
    const int side = m->side();
    QImage image = got.image.convertToFormat(QImage::Format_ARGB32);
    // Nearest-pixel scaling blends no neighbours, so it adds no in-between colours to the strokes.
    if (image.width() != side || image.height() != side)
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    doc.design.bitmap = image;
    if (m->square)
        kakuwaku(doc.design, m->mm, m->mm, 0.5);
    else
        maruwaku(doc.design, m->mm, m->mm, 0.5);
    // Reads the bitmap assigned above, so it has to come after that assignment.
    doc.design.readBitmap();
    doc.clearOverlay();
    return NameDesignOutcome::Built;
}

} // namespace hanko
