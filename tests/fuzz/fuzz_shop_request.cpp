// What a client sends the local shop: the request read from the bytes so far,
// in any split, and the server's answer to it.
#include <QDir>

#include "fuzz_support.h"
#include "net/http_request.h"
#include "shop/shop_server.h"

using namespace hanko;

namespace {

bool same(const HttpParse &a, const HttpParse &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == HttpParse::Bad)
        return a.status == b.status;
    return a.kind == HttpParse::Incomplete ||
           (a.consumed == b.consumed && a.request.method == b.request.method && a.request.path == b.request.path &&
            a.request.query == b.request.query && a.request.headers == b.request.headers &&
            a.request.body == b.request.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says where the connection's bytes were split.
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const qsizetype split = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);
    const HttpParse whole = parseHttpRequest(bytes);
    const HttpParse part = parseHttpRequest(QByteArrayView(bytes).first(split));
    // A settled answer never changes with more bytes; so a prefix is either
    // still waiting or already the same answer.
    if (part.kind != HttpParse::Incomplete && !same(part, whole))
        __builtin_trap();
    if (whole.kind != HttpParse::Incomplete && !same(whole, parseHttpRequest(bytes + "\r\nGET / HTTP/1.1\r\n\r\n")))
        __builtin_trap();
    if (whole.kind == HttpParse::Complete && whole.consumed > bytes.size())
        __builtin_trap();
    if (whole.kind != HttpParse::Complete)
        return 0;
    static ShopServer *server = new ShopServer(fuzz::scratchDir() + QStringLiteral("/orders"));
    serializeResponse(server->handle(whole.request));
    // Orders are stored as files: keep the scratch folder small.
    QDir orders(server->ordersDir());
    if (orders.exists() && !orders.isEmpty())
        orders.removeRecursively();
    return 0;
}
