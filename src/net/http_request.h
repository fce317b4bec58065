#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace hanko {

struct HttpRequest {
    QByteArray method, path, query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The local shop's limits on one request: a head (request line and headers,
// up to the blank line) and a body announced by Content-Length.
constexpr qsizetype kMaxHttpHeadBytes = 16 * 1024;
constexpr qsizetype kMaxHttpBodyBytes = 1024 * 1024;

// What the bytes received so far on a connection amount to.
struct HttpParse {
    enum Kind {
        Incomplete, // a valid beginning: wait for more bytes
        Complete,   // request holds the request; consumed counts its bytes
        Bad,        // refuse: answer status with reason, then close
    };
    Kind kind = Incomplete;
    HttpRequest request;
    qsizetype consumed = 0; // head + blank line + body; bytes after it are not looked at
    int status = 0;         // for Bad: the HTTP status to answer (400 today for every refusal)
    QString reason;         // for Bad: a short English reason for the answer's text
};

// Parses the start of one HTTP/1.x request from bytes received so far.
//
// Contract (relied on by the server and by the fuzz target):
// - Total: any byte sequence of any length gives exactly one of the three
//   kinds, without undefined behaviour, and the work and memory are bounded
//   by kMaxHttpHeadBytes plus the body actually present (never by a length
//   the client announces).
// - Prefix-stable: if bytes give Complete or Bad, every longer sequence that
//   starts with them gives the same answer (same request and consumed, or
//   same status); a proper prefix of a Complete request gives Incomplete or
//   that same answer. Feeding a connection's bytes in any split therefore
//   ends the same as feeding them whole.
// - Incomplete only while the bytes are within the limits: at most
//   kMaxHttpHeadBytes + 3 bytes without the blank line, or a complete head
//   whose announced body (<= kMaxHttpBodyBytes) has not all arrived.
//
// Rules: the head ends at the first CR LF CR LF and its blank line must start
// within kMaxHttpHeadBytes; lines may end in LF alone inside it; the request
// line is METHOD SP /TARGET SP HTTP/1.x; every header line has a name before
// a colon; Transfer-Encoding is refused; Content-Length, if present, is one
// header of 1 to 9 digits and at most kMaxHttpBodyBytes.
HttpParse parseHttpRequest(QByteArrayView bytes);

} // namespace hanko
