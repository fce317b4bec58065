// A design file as the editor, the start-up load and the command line open it.
#include "base/hanko_error.h"
#include "document/seal_document.h"
#include "fuzz_support.h"
#include "document/design_file.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeScratch(fuzz::bytes(data, size), QStringLiteral("design.png"));
    const DesignImage read = readDesignImage(path);
    if (read.status != DesignImage::Status::Read)
        return 0;
    // One document, reset as the window's is: a fresh one each run spent more
    // time mapping its pages than reading the design.
    static SealDocument doc;
    doc.reset();
    file_read(doc, read.image);
    return 0;
}
