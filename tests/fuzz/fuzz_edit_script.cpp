// The operations of a batch edit, parsed and applied to a design as
// `hanko edit` does. Pasting and copying name files, so they are parsed only.
#include "base/hanko_error.h"
#include "document/seal_document.h"
#include "fuzz_support.h"
#include "shapes/edit_script.h"
#include "shapes/frames.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<EditOperation> ops;
    try {
        ops = parseEditOperations(fuzz::lines(fuzz::bytes(data, size), 16));
    } catch (const HankoError &) {
        return 0;
    }
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("10"));
    try {
        EditSession session(doc, offeredFrameStyle(doc.design));
        for (const EditOperation &op : ops)
            if (op.kind != EditOperation::Kind::Paste && op.kind != EditOperation::Kind::Copy &&
                op.kind != EditOperation::Kind::Open)
                session.apply(op);
        session.finish();
    } catch (const HankoError &) {
    }
    return 0;
}
