// The name image service's answer: a status, headers and a body, as the
// client decodes it.
#include "fuzz_support.h"
#include "sources/web_image.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Two bytes of status (100-999), header lines up to a blank line, then the body.
    const int status = 100 + (data[0] << 8 | data[1]) % 900;
    const QByteArray rest = fuzz::bytes(data + 2, size - 2);
    const qsizetype blank = rest.indexOf("\n\n");
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray &line : rest.left(blank < 0 ? 0 : blank).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    const WebImage answer = decodeWebImage(status, headers, blank < 0 ? rest : rest.mid(blank + 2));
    if (answer.status == WebImage::Ok && answer.image.isNull())
        __builtin_trap();
    if (answer.status != WebImage::Ok && answer.detail.isEmpty())
        __builtin_trap();
    return 0;
}
