// A picture taken in by the import: the bounded reader, then the cut-out and
// the threshold pass onto the smallest round design.
#include "base/hanko_error.h"
#include "document/seal_document.h"
#include "fuzz_support.h"
#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "sources/picture_import.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeScratch(fuzz::bytes(data, size), QStringLiteral("picture"));
    imageHeaderSize(path);
    QImage picture;
    try {
        picture = readPicture(path);
    } catch (const HankoError &) {
        return 0;
    }
    if (picture.isNull() || picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide)
        __builtin_trap(); // the reader promised a bounded picture
    // One document, reset each run: making a fresh one cost more than the import.
    static SealDocument doc;
    doc.reset();
    buildEmptyDesign(doc, QStringLiteral("10"));
    const int S = doc.side();
    const PictureView view = placeInCircle(picture.size(), S, 1.0, QPointF(picture.width() / 2.0, picture.height() / 2.0));
    const int side = S - 2 * kImportMargin;
    const QImage cut = cutOut(picture, view, QSize(side, side), S);
    takeImportedDesign(doc, thresholdPass(cut, 128));
    return 0;
}
