/*
 * Feeds byte strings to parseHttpRequest and compares the results with expected text. The first
 * test walks a table of requests, flattens each parse into one line with describe, and parses
 * again for every prefix, so that a receiver which retries as bytes arrive reaches the same
 * answer. The second builds requests right at the head and body limits, where one byte decides
 * between complete, incomplete and refused. The helpers post and headEndingAt keep lengths
 * predictable, and the expected byte counts depend on them.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <string>

#include "net/http_request.h"

using namespace hanko;

namespace {

// Everything a parse says, in one comparable line.
std::string describe(const HttpParse &p)
{
    // Each kind puts its own fields in the text: status and reason for Bad, the byte count and
    // request for Complete. A difference in a field that the kind leaves out does not show.
    switch (p.kind) {
    case HttpParse::Incomplete:
        return "incomplete";
    case HttpParse::Bad:
        return "bad " + std::to_string(p.status) + " " + p.reason.toStdString();
    case HttpParse::Complete:
        break;
    }
    const HttpRequest &r = p.request;
    QStringList headers;
    for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
        headers << QString::fromLatin1(it.key() + '=' + it.value());
    // Sorting makes the text independent of the order in which the header container is walked, so
    // expected strings list headers by name, such as host before x-thing.
    headers.sort();
    // The body appears as its full size and its first 40 bytes, so a change past byte 40 shows
    // only when the size changes too.
    return "complete " + std::to_string(p.consumed) + " " + r.method.toStdString() + " " + r.path.toStdString() +
           " ?" + r.query.toStdString() + " [" + headers.join(QLatin1Char(',')).toStdString() + "] body " +
           std::to_string(r.body.size()) + ":" + r.body.left(40).toStdString();
}

QByteArray post(const QByteArray &lengthHeaders, const QByteArray &rest)
{
    // With no extra headers the head is 56 bytes; a "Content-Length: 5" line adds 19, and five
    // body bytes bring the total to the 80 in the table. Each line in lengthHeaders must bring its
    // own CR LF, because the blank line follows at once.
    return "POST /upload/strtoimg2.php HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lengthHeaders + "\r\n" + rest;
}

// A head whose blank line starts exactly at offset end.
QByteArray headEndingAt(qsizetype end)
{
    QByteArray h = "GET /x HTTP/1.1\r\nX: ";
    // The fixed start is 20 bytes, so end must be at least 20. For end 100 the filler is 80 bytes
    // and the whole head is 104.
    h += QByteArray(end - h.size(), 'a');
    return h + "\r\n\r\n";
}

struct Case {
    const char *name;
    // Made from a plain literal, this stops at the first NUL, which is why the binary case passes
    // its length of 6.
    QByteArray bytes;
    std::string expected;
};

} // namespace

TEST(HttpRequest, ParsesWholeAndSplitAlike)
{
    const QByteArray get = "GET /syotaiimage2.php?sei=%E5%B1%B1&size=210 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n";
    // A length is plain digits, nine at most whatever the value: 000000002 is taken as 2, but
    // 0000000005 is refused. A repeated length is refused even when both agree, and a transfer
    // coding even beside a valid length.
    const Case cases[] = {
        {"empty", "", "incomplete"},
        {"request line only", "GET / HTTP/1.1\r\n", "incomplete"},
        {"get with query", get,
         "complete 77 GET /syotaiimage2.php ?sei=%E5%B1%B1&size=210 [host=127.0.0.1:80] body 0:"},
        {"names lower case, values trimmed", "GET /a HTTP/1.0\r\nX-Thing:   v w  \r\nHOST:h\r\n\r\n",
         "complete 45 GET /a ? [host=h,x-thing=v w] body 0:"},
        {"line feeds alone inside the head", "GET /a? HTTP/1.1\nA: 1\r\n\r\n",
         "complete 25 GET /a ? [a=1] body 0:"},
        {"body by Content-Length", post("Content-Length: 5\r\n", "a=1&b"),
         "complete 80 POST /upload/strtoimg2.php ? [content-length=5,host=127.0.0.1] body 5:a=1&b"},
        {"pipelined bytes are left alone", post("Content-Length: 3\r\n", "abcGET / HTTP/1.1\r\n\r\n"),
         "complete 78 POST /upload/strtoimg2.php ? [content-length=3,host=127.0.0.1] body 3:abc"},
        {"no length, no body", post("", "GET / HTTP/1.1\r\n\r\n"),
         "complete 56 POST /upload/strtoimg2.php ? [host=127.0.0.1] body 0:"},
        {"body not all here", post("Content-Length: 6\r\n", "a=1&b"), "incomplete"},
        {"leading zeros", post("Content-Length: 000000002\r\n", "ok"),
         "complete 85 POST /upload/strtoimg2.php ? [content-length=000000002,host=127.0.0.1] body 2:ok"},
        {"zero length", post("Content-Length: 0\r\n", ""),
         "complete 75 POST /upload/strtoimg2.php ? [content-length=0,host=127.0.0.1] body 0:"},
        {"negative length", post("Content-Length: -1\r\n", ""), "bad 400 bad Content-Length"},
        {"signed length", post("Content-Length: +5\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"hex length", post("Content-Length: 0x5\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"empty length", post("Content-Length:\r\n", ""), "bad 400 bad Content-Length"},
        {"list of lengths", post("Content-Length: 5, 5\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"space inside the length", post("Content-Length: 5 5\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"ten digits", post("Content-Length: 0000000005\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"overflowing length", post("Content-Length: 99999999999999999999999\r\n", ""),
         "bad 400 bad Content-Length"},
        {"full-width digit", post("Content-Length: \xEF\xBC\x95\r\n", "a=1&b"), "bad 400 bad Content-Length"},
        {"two equal lengths", post("Content-Length: 5\r\nContent-Length: 5\r\n", "a=1&b"),
         "bad 400 repeated Content-Length"},
        {"two different lengths", post("Content-Length: 5\r\ncontent-length: 0\r\n", "a=1&b"),
         "bad 400 repeated Content-Length"},
        {"chunked", post("Transfer-Encoding: chunked\r\n", "0\r\n\r\n"), "bad 400 chunked bodies are not accepted"},
        {"any transfer coding", post("Content-Length: 1\r\ntransfer-encoding: identity\r\n", "x"),
         "bad 400 chunked bodies are not accepted"},
        {"one word", "NONSENSE\r\n\r\n", "bad 400 malformed request line"},
        {"no version", "GET /\r\n\r\n", "bad 400 malformed request line"},
        {"target not a path", "GET http://x/ HTTP/1.1\r\n\r\n", "bad 400 malformed request line"},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", "bad 400 malformed request line"},
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", "bad 400 malformed request line"},
        {"four words", "GET / HTTP/1.1 x\r\n\r\n", "bad 400 malformed request line"},
        {"binary", QByteArray("\0\xff\r\n\r\n", 6), "bad 400 malformed request line"},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", "bad 400 malformed header"},
        {"header without name", "GET / HTTP/1.1\r\n: x\r\n\r\n", "bad 400 malformed header"},
        {"bare line feed makes an empty line", "GET / HTTP/1.1\n\nHost: x\r\n\r\n", "bad 400 malformed header"},
    };
    for (const Case &c : cases) {
        const std::string whole = describe(parseHttpRequest(c.bytes));
        EXPECT_EQ(whole, c.expected) << c.name;
        // Bytes arrive in any split: every prefix is still undecided or
        // already gives the final answer, and once decided it stays so.
        bool decided = false;
        // Runs from the empty prefix to the whole input. For the 80-byte request with a body of 5,
        // cuts 0 to 79 give incomplete and cut 80 gives the request. With pipelined bytes the
        // answer reached at 78 must not change as more follow.
        for (qsizetype k = 0; k <= c.bytes.size(); ++k) {
            const std::string part = describe(parseHttpRequest(QByteArrayView(c.bytes).first(k)));
            // Once decided is set, falling back to incomplete fails too. Where the whole input is
            // incomplete, a prefix that decides anything fails as well.
            if (decided || part != "incomplete") {
                decided = true;
                // ASSERT leaves the test at the first wrong cut, which avoids a message for each
                // longer prefix.
                ASSERT_EQ(part, whole) << c.name << " cut at " << k;
            }
        }
    }
}

TEST(HttpRequest, LimitsOnHeadAndBody)
{
    const qsizetype head = kMaxHttpHeadBytes, body = kMaxHttpBodyBytes;
    // The blank line may start at the limit, not one byte later.
    const HttpParse atLimit = parseHttpRequest(headEndingAt(head));
    EXPECT_EQ(atLimit.kind, HttpParse::Complete);
    // The four bytes of the blank line are consumed but do not count towards the head limit.
    EXPECT_EQ(atLimit.consumed, head + 4);
    EXPECT_EQ(describe(parseHttpRequest(headEndingAt(head + 1))), "bad 400 header too large");
    // A head still being received is kept as long as its blank line could
    // start within the limit, which is what lets any split give the same answer.
    const QByteArray open = headEndingAt(head).chopped(1);
    // The bytes end in CR LF CR, so one more byte could still complete a blank line starting
    // exactly at the limit.
    EXPECT_EQ(open.size(), head + 3);
    EXPECT_EQ(parseHttpRequest(open).kind, HttpParse::Incomplete);
    // The fourth byte is not LF, so no blank line can start within the limit any more, and waiting
    // has no use.
    EXPECT_EQ(describe(parseHttpRequest(open + 'x')), "bad 400 header too large");
    // However much arrives, only the head's window is looked at.
    EXPECT_EQ(describe(parseHttpRequest(QByteArray(8 * 1024 * 1024, 'a'))), "bad 400 header too large");

    const QByteArray full = post("Content-Length: " + QByteArray::number(body) + "\r\n", QByteArray(body, 'b'));
    const HttpParse largest = parseHttpRequest(full);
    ASSERT_EQ(largest.kind, HttpParse::Complete);
    EXPECT_EQ(largest.request.body.size(), body);
    EXPECT_EQ(largest.consumed, full.size());
    // One byte short of the largest allowed body means waiting, not refusal.
    EXPECT_EQ(parseHttpRequest(full.chopped(1)).kind, HttpParse::Incomplete);
    // Refused from the head alone: nothing of the body needs to arrive.
    EXPECT_EQ(describe(parseHttpRequest(post("Content-Length: " + QByteArray::number(body + 1) + "\r\n", ""))),
              "bad 400 body too large");
    // Nine digits pass the check on the form of the number, so here the size limit refuses, with
    // its own reason.
    EXPECT_EQ(describe(parseHttpRequest(post("Content-Length: 999999999\r\n", ""))), "bad 400 body too large");
}
