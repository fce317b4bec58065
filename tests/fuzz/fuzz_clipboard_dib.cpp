// A device-independent bitmap from the clipboard, as pasted into a design.
#include "fuzz_support.h"
#include "shapes/clipboard_format.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block = fuzz::bytes(data, size);
    const QImage image = readDib(block);
    bmpFileFromDib(block);
    if (!image.isNull())
        dibBlock(image);
    return 0;
}
