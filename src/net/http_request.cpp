/*
 * Parses one HTTP request out of the bytes gathered so far, keeping no state between calls: the
 * caller passes the whole buffer again after each arrival. It finds the end of the head, checks
 * the request line and headers, then uses the announced length to decide whether the body is
 * complete.
 */
#include "net/http_request.h"

#include <QList>
#include <algorithm>

namespace hanko {

namespace {

HttpParse bad(const char *why)
{
    HttpParse p;
    p.kind = HttpParse::Bad;
    p.status = 400;
    p.reason = QString::fromLatin1(why);
    return p;
}

bool isDigits(const QByteArray &s, qsizetype maxLen)
{
    // Checking characters matters because toLongLong alone would also take a sign or surrounding
    // spaces.
    return !s.isEmpty() && s.size() <= maxLen &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

HttpParse parseHttpRequest(QByteArrayView bytes)
{
    // Only the first kMaxHttpHeadBytes + 4 bytes can hold the end of an
    // acceptable head: the search never looks further, whatever arrived.
    const QByteArrayView window = bytes.first(std::min(bytes.size(), kMaxHttpHeadBytes + 4));
    const qsizetype end = window.indexOf("\r\n\r\n");
    if (end < 0) {
        // With a limit of 16384, 16387 bytes may still lack just the last LF of a blank line
        // starting at 16384; one byte more without it cannot be valid.
        if (bytes.size() > kMaxHttpHeadBytes + 3)
            return bad("header too large");
        return {};
    }

    HttpRequest req;
    const QList<QByteArray> lines = bytes.first(end).toByteArray().split('\n');
    // Splitting on single spaces makes a doubled space yield an empty fourth part, which the size
    // check refuses.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    if (first.size() != 3 || !first[2].startsWith("HTTP/1.") || !first[1].startsWith('/'))
        return bad("malformed request line");
    req.method = first[0];
    const qsizetype q = first[1].indexOf('?');
    req.path = q < 0 ? first[1] : first[1].left(q);
    req.query = q < 0 ? QByteArray() : first[1].mid(q + 1);

    int lengthHeaders = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Refuses both a missing colon (-1) and an empty name (0).
        if (colon <= 0)
            return bad("malformed header");
        const QByteArray name = line.left(colon).trimmed().toLower();
        // Counted here because insert replaces an earlier value of the same name, so the hash
        // cannot show a repeat.
        if (name == "content-length")
            ++lengthHeaders;
        req.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    if (req.headers.contains("transfer-encoding"))
        return bad("chunked bodies are not accepted");

    qsizetype length = 0;
    if (lengthHeaders > 0) {
        // Two lengths would let a proxy and this server see different requests.
        if (lengthHeaders > 1)
            return bad("repeated Content-Length");
        // Nine digits at most: the number cannot overflow before the limit check.
        const QByteArray v = req.headers.value("content-length");
        if (!isDigits(v, 9))
            return bad("bad Content-Length");
        length = v.toLongLong();
        if (length > kMaxHttpBodyBytes)
            return bad("body too large");
    }
    const qsizetype bodyStart = end + 4;
    if (bytes.size() - bodyStart < length)
        return {};
    HttpParse p;
    p.kind = HttpParse::Complete;
    req.body = bytes.sliced(bodyStart, length).toByteArray();
    p.request = std::move(req);
    // A head of 50 bytes with a 10-byte body gives bodyStart 54 and consumed 64.
    p.consumed = bodyStart + length;
    return p;
}

} // namespace hanko
