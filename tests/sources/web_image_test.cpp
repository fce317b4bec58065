/*
 * Tests the way from a name request to a seal design: the image URL, the HTTP fetch, the decoding
 * and the building of strokes, bitmap and frame. CaptureServer plays the shop on a loopback port
 * and the PNG helpers make its replies, so the fetches run over real sockets. The server lives on
 * the test's own thread and answers only because the fetch lets events run while it waits. The
 * last test skips the network and gives decodeWebImage its status, headers and body directly.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

#include "base/hanko_error.h"
#include "sources/name_design.h"
#include "sources/web_image.h"
#include "test_support.h"

using namespace hanko;

namespace {

// PNG is lossless, so the tests can compare exact pixel colours after the round trip.
QByteArray png(const QImage &img)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

// A loopback server that records each request head and answers with a fixed reply.
class CaptureServer {
public:
    CaptureServer(int status, QByteArray contentType, QByteArray body)
    {
        // Port 0 lets the system pick a free port, so several servers can run side by side; base()
        // reports the one chosen.
        server_.listen(QHostAddress::LocalHost, 0);
        // The lambdas copy status, contentType and body, because the constructor's parameters are
        // gone by the time a client connects.
        QObject::connect(&server_, &QTcpServer::newConnection, [=, this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QTcpSocket::readyRead, [=, this] {
                    // TCP may deliver the head in pieces, so the bytes gather per socket until the
                    // blank line that ends it.
                    QByteArray &buf = pending_[s];
                    buf += s->readAll();
                    const qsizetype end = buf.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    // buf refers into pending_, so the head has to be copied out before the entry
                    // is removed.
                    requests.append(buf.left(end));
                    pending_.remove(s);
                    s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType +
                             "\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the bytes already written have gone out.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // value() gives an empty array for a request that never came, so the comparison fails instead
    // of the access.
    QByteArray requestLine(int i = 0) const { return requests.value(i).split('\n').value(0).trimmed(); }
    QHash<QByteArray, QByteArray> headers(int i = 0) const
    {
        QHash<QByteArray, QByteArray> h;
        const QList<QByteArray> lines = requests.value(i).split('\n');
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const qsizetype c = lines[k].indexOf(':');
            h.insert(lines[k].left(c).trimmed().toLower(), lines[k].mid(c + 1).trimmed());
        }
        return h;
    }
    QList<QByteArray> requests;

private:
    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
};

// An opaque black square with one green stroke. QRect's right and bottom are inclusive, hence the
// <= in the loops: {100, 100, 10, 10} paints 100 to 109 both ways. The stroke must lie inside the
// image.
QImage nameImage(int side, QRect stroke)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(0xFF000000u);
    for (int y = stroke.top(); y <= stroke.bottom(); ++y)
        for (int x = stroke.left(); x <= stroke.right(); ++x)
            img.setPixel(x, y, 0xFF00FF00u);
    return img;
}

// Fixes the time-out at five seconds, giving the one-argument form that newNameDesign takes.
WebImage fetch(const QByteArray &url) { return ReadImageFromWeb(url, 5000); }

// The CRC-32 that ends each PNG chunk, computed bit by bit. 0u - (c & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in only then. The quint8 cast keeps a
// negative char from spreading into the upper bits.
quint32 crc32(const QByteArray &bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) {
        c ^= quint8(b);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG that claims a size and holds no pixels.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // PNG stores its integers with the high byte first: 6000 becomes 00 00 17 70.
    auto be = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    // The length counts the data alone, while the checksum covers the type and the data.
    auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return be(quint32(data.size())) + type + data + be(crc32(type + data));
    };
    // Eight bits per channel, RGBA, then the default compression, filter and interlace bytes. The
    // explicit length of 5 is needed because the literal contains zero bytes.
    const QByteArray ihdr = be(width) + be(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", "x") + chunk("IEND", {});
}

} // namespace

TEST(ReadImageFromWeb, RequestLineAndHeaders)
{
    struct Case {
        const char *sei, *mei, *item;
        int typeface, direction;
        const char *line;
    };
    // The size parameter is twenty times the number in the item: 10.5 gives 210 and 角24 gives 480.
    // Items with 角 go to the other script. The names cover UTF-8 percent encoding, a space sent as
    // + and an apostrophe sent as %27.
    const Case cases[] = {
        {"Sato", "", "10.5", 0, 0, "GET /syotaiimage2.php?sei=Sato&mei=&muki=tate&syotai=t&size=210 HTTP/1.1"},
        {"山田", "太郎", "角24", 4, 1,
         "GET /syotaiimagekaku2.php?sei=%E5%B1%B1%E7%94%B0&mei=%E5%A4%AA%E9%83%8E&muki=migi&syotai=ka&size=480 "
         "HTTP/1.1"},
        {"Mary Ann", "O'Neil", "角9", 2, 2,
         "GET /syotaiimagekaku2.php?sei=Mary+Ann&mei=O%27Neil&muki=hidari&syotai=ko&size=180 HTTP/1.1"},
        {"髙橋", "", "18", 3, 0, "GET /syotaiimage2.php?sei=%E9%AB%99%E6%A9%8B&mei=&muki=tate&syotai=r&size=360 HTTP/1.1"},
    };
    // A new server for each row, so request 0 is always this row's own.
    for (const Case &c : cases) {
        CaptureServer server(200, "image/png", png(nameImage(250, {100, 100, 10, 10})));
        NameRequest r{QString::fromUtf8(c.sei), QString::fromUtf8(c.mei), c.typeface, c.direction,
                      QString::fromUtf8(c.item)};
        const WebImage got = fetch(nameImageUrl(server.base(), r));
        EXPECT_EQ(got.status, WebImage::Ok) << c.sei << " " << got.detail.toStdString();
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requestLine(), QByteArray(c.line));
        const auto h = server.headers();
        EXPECT_EQ(h.value("user-agent"),
                  QByteArray("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0"));
        EXPECT_EQ(h.value("connection").toLower(), QByteArray("keep-alive"));
        EXPECT_EQ(h.value("content-type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        EXPECT_EQ(h.value("pragma"), QByteArray("no-cache"));
    }
}

TEST(ReadImageFromWeb, Failures)
{
    // A refused connection: a port that was free a moment ago.
    QString closedBase;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        // The address is kept as text because the port is released at the end of this block.
        closedBase = QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort());
    }
    EXPECT_EQ(fetch((closedBase + QStringLiteral("/syotaiimage2.php")).toUtf8()).status, WebImage::RequestFailed);

    // The body is a good PNG, so the status alone must cause the failure.
    CaptureServer error500(500, "image/png", png(nameImage(250, {1, 1, 2, 2})));
    EXPECT_EQ(fetch((error500.base() + QStringLiteral("/x")).toUtf8()).status, WebImage::RequestFailed);
    CaptureServer error404(404, "text/html", "<p>no</p>");
    EXPECT_EQ(fetch((error404.base() + QStringLiteral("/x")).toUtf8()).status, WebImage::RequestFailed);

    // A server that accepts and never answers: the time-out ends the wait.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // A short limit of 300 ms keeps the test quick; the connection opens, but no reply follows.
    const WebImage late = ReadImageFromWeb(
        QStringLiteral("http://127.0.0.1:%1/syotaiimage2.php").arg(silent.serverPort()).toUtf8(), 300);
    EXPECT_EQ(late.status, WebImage::RequestFailed);

    // The header promises a PNG, but the bytes decide.
    CaptureServer text(200, "image/png", "this is not a picture");
    const WebImage got = fetch((text.base() + QStringLiteral("/x")).toUtf8());
    EXPECT_EQ(got.status, WebImage::NotAnImage);
    EXPECT_FALSE(got.detail.isEmpty());

    // A PNG header that claims an absurd size is refused before decoding.
    QImage big(9000, 1, QImage::Format_Mono);
    big.fill(0);
    // The picture is one pixel high, so its area is tiny and only the long side can get it
    // refused.
    CaptureServer huge(200, "image/png", png(big));
    EXPECT_EQ(fetch((huge.base() + QStringLiteral("/x")).toUtf8()).status, WebImage::NotAnImage);
}

TEST(NameDesign, BuiltFromTheShopsImage)
{
    CaptureServer server(200, "image/png", png(nameImage(310, {140, 100, 30, 60})));
    SealDocument doc;
    NameRequest r{QStringLiteral("山田"), QStringLiteral("太郎"), 0, 0, QStringLiteral("13.5")};
    EXPECT_EQ(newNameDesign(doc, r, [&] { return server.base(); }, fetch), NameDesignOutcome::Built);
    // For 13.5 the design side is 13.5 x 20 + 40 = 310, the size of the served image, so the
    // stroke stays where it was painted.
    ASSERT_EQ(doc.design.bitmap.width(), 310);
    // The stroke covers x 140 to 169 and y 100 to 159: (150, 120) is inside it, (100, 120) is
    // outside.
    EXPECT_EQ(doc.design.strokes.at(150, 120), 1);
    EXPECT_EQ(doc.design.strokes.at(100, 120), 0);
    EXPECT_EQ(doc.design.bitmap.pixel(150, 120), 0xFF00FF00u);
    EXPECT_TRUE(doc.design.hasFrame());
    EXPECT_FALSE(doc.design.isSquare());
    // The corner must be blue, and the middle of the top edge, 20 pixels in, must show the red
    // frame.
    EXPECT_EQ(doc.design.bitmap.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(doc.design.bitmap.pixel(155, 20), 0xFFFF0000u);
    // The document started at another size, so the overlay has to follow the new bitmap.
    EXPECT_EQ(doc.selection.overlay.size(), doc.design.bitmap.size());
}

TEST(NameDesign, OddSizedImagesAreScaledToTheDesignSide)
{
    // 602 wide (over the planes) and not square: scaled to 250 x 250.
    CaptureServer server(200, "image/png", png(QImage(nameImage(602, {0, 0, 301, 601})).copy(0, 0, 602, 400)));
    SealDocument doc;
    NameRequest r{QStringLiteral("A"), QString(), 0, 0, QStringLiteral("10.5")};
    EXPECT_EQ(newNameDesign(doc, r, [&] { return server.base(); }, fetch), NameDesignOutcome::Built);
    EXPECT_EQ(doc.design.bitmap.size(), QSize(250, 250));
    // The stroke fills columns 0 to 300 of 602, which scale to about 0 to 124 of 250: 60 is inside
    // and 190 is outside. Column 300 lies beyond the scaled bitmap and must hold nothing of the
    // unscaled image.
    EXPECT_EQ(doc.design.strokes.at(60, 125), 1);
    EXPECT_EQ(doc.design.strokes.at(190, 125), 0);
    EXPECT_EQ(doc.design.strokes.at(300, 125), 0);
}

TEST(NameDesign, FailedRequestGivesAnEmptyFramedDesignOfTheChosenSize)
{
    CaptureServer server(500, "text/plain", "down");
    SealDocument doc; // 250 x 250 from window creation
    NameRequest r{QStringLiteral("山田"), QString(), 0, 0, QStringLiteral("角24")};
    EXPECT_EQ(newNameDesign(doc, r, [&] { return server.base(); }, fetch), NameDesignOutcome::ImageNotFound);
    // The side comes from the item asked for, 24 x 20 + 40 = 520, and not from the design held
    // before.
    EXPECT_EQ(doc.design.bitmap.width(), 520);
    EXPECT_TRUE(doc.design.isSquare());
    EXPECT_TRUE(doc.design.hasFrame());
    // Every seventh pixel each way, 75 x 75 points, is enough to notice a stroke of any real
    // width.
    for (int x = 0; x < 520; x += 7)
        for (int y = 0; y < 520; y += 7)
            ASSERT_EQ(doc.design.strokes.at(x, y), 0);
}

TEST(NameDesign, NotAnImageLeavesTheDesignAlone)
{
    CaptureServer server(200, "image/png", "<html>oops</html>");
    SealDocument doc;
    // The starting item differs from the requested 角24, so even a partial rebuild would show in
    // the bitmap or the material.
    test::makeEmpty(doc, QStringLiteral("12"));
    doc.design.strokes.at(100, 100) = 1;
    doc.design.render();
    const QImage before = doc.design.bitmap.copy();
    const BytePlane inzai = doc.design.material;
    NameRequest r{QStringLiteral("山田"), QString(), 0, 0, QStringLiteral("角24")};
    // Unlike a failed request, which leaves an empty framed design, an unreadable reply throws,
    // and it must do so before the document changes.
    EXPECT_THROW(newNameDesign(doc, r, [&] { return server.base(); }, fetch), HankoError);
    EXPECT_EQ(doc.design.bitmap, before);
    EXPECT_TRUE(doc.design.material == inzai);
    EXPECT_EQ(doc.design.strokes.at(100, 100), 1);
}

TEST(NameDesign, NoSurnameMakesNoRequest)
{
    SealDocument doc;
    // Both callbacks set this flag, so neither the address lookup nor the fetch may run. A given
    // name without a surname still counts as no name.
    bool asked = false;
    NameRequest r{QString(), QStringLiteral("太郎"), 0, 0, QStringLiteral("15")};
    const auto outcome = newNameDesign(
        doc, r,
        [&] {
            asked = true;
            return QString();
        },
        [&](const QByteArray &) {
            asked = true;
            return WebImage{};
        });
    EXPECT_EQ(outcome, NameDesignOutcome::Empty);
    EXPECT_FALSE(asked);
    EXPECT_EQ(doc.design.bitmap.width(), 340);
    EXPECT_TRUE(doc.design.hasFrame());
}

TEST(DecodeWebImage, StatusHeadersAndBody)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    const QByteArray good = png(nameImage(250, {100, 100, 10, 10}));
    const Headers pngType{{"Content-Type", "image/png"}};
    struct Case {
        const char *name;
        int status;
        Headers headers;
        QByteArray body;
        WebImage::Status expected;
        const char *detail; // a part of the detail
    };
    // A row with an empty detail checks only the status and the image, since every string contains
    // the empty one. In the 6000 x 6000 row each side is within the limit and only the area is too
    // large. 0x7FFFFFFF squared would wrap to 1 in 32 bits and look tiny. The oversized body
    // begins with a complete PNG, so only its byte count can refuse it.
    const Case cases[] = {
        {"a name image", 200, pngType, good, WebImage::Ok, ""},
        {"the content type is not required", 200, {{"content-type", "text/html; charset=UTF-8"}}, good, WebImage::Ok,
         ""},
        {"an error status with an image", 404, pngType, good, WebImage::RequestFailed, "HTTP 404"},
        {"a server error", 500, {{"Content-Type", "text/plain"}}, "down", WebImage::RequestFailed, "HTTP 500"},
        {"a text page", 200, {{"CONTENT-TYPE", "text/html"}}, "<html>oops</html>", WebImage::NotAnImage,
         "text/html"},
        {"nothing", 200, {}, {}, WebImage::NotAnImage, "画像ではありません"},
        {"half a PNG", 200, pngType, good.left(good.size() / 2), WebImage::NotAnImage, "画像ではありません"},
        {"a side over the limit", 200, pngType, pngHeaderOnly(kWebImageMaxSide + 1, 1), WebImage::NotAnImage,
         "大きすぎます（8193 x 1）"},
        {"too many pixels", 200, pngType, pngHeaderOnly(6000, 6000), WebImage::NotAnImage,
         "大きすぎます（6000 x 6000）"},
        {"a size whose product overflows int", 200, pngType, pngHeaderOnly(0x7FFFFFFF, 0x7FFFFFFF),
         WebImage::NotAnImage, ""},
        {"a body over the byte limit", 200, pngType, good + QByteArray(kWebImageMaxBytes, '\0'),
         WebImage::NotAnImage, "データが大きすぎます"},
    };
    for (const Case &c : cases) {
        const WebImage got = decodeWebImage(c.status, c.headers, c.body);
        EXPECT_EQ(got.status, c.expected) << c.name << ": " << got.detail.toStdString();
        EXPECT_TRUE(got.detail.contains(QString::fromUtf8(c.detail))) << c.name << ": " << got.detail.toStdString();
        // An image comes back exactly when the status is Ok, so a truncated PNG must not yield its
        // upper half.
        EXPECT_EQ(got.image.isNull(), c.expected != WebImage::Ok) << c.name;
    }
    EXPECT_EQ(decodeWebImage(200, pngType, good).image.size(), QSize(250, 250));
}
