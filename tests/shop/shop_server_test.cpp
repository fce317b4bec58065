/*
 * Drives the shop's HTTP server over loopback and checks status codes, response bytes and the
 * files an order leaves on disk. Each fixture test gets its own server on its own port with a
 * temporary order directory, and sends requests through a cookie-keeping client or, for requests a
 * browser would not send, a raw socket. Server and clients share one thread, so waiting is done in
 * an event loop that also lets the server work. An order goes out as a form with one letter per
 * pixel, and is looked for again as a stored PNG and in the sender's cart. The last test calls the
 * form parser directly, with no server.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include "shop/form_fields.h"
#include "shop/shop_catalogue.h"
#include "shop/shop_server.h"

using namespace hanko;

namespace {

struct Answer {
    // Stays 0 when no HTTP answer arrived, because a missing status attribute converts to 0, so a
    // failed connection cannot match an expected code.
    int status = 0;
    QByteArray contentType, body;
};

// Talks to the shop over loopback like a browser: one cookie jar per client.
class Client {
public:
    // Keeps only a reference, so the server must outlive the client. The base URL is read at each
    // request, not here, which lets the fixture build the client before the server listens.
    explicit Client(const ShopServer &server) : server_(server) {}
    Answer get(const QByteArray &pathAndQuery) { return run(nam_.get(request(pathAndQuery))); }
    Answer post(const QByteArray &path, const QByteArray &body,
                const QByteArray &type = "application/x-www-form-urlencoded")
    {
        QNetworkRequest r = request(path);
        r.setHeader(QNetworkRequest::ContentTypeHeader, type);
        return run(nam_.post(r, body));
    }

private:
    QNetworkRequest request(const QByteArray &p) const
    {
        // The path and query must already be percent-encoded: fromEncoded does not escape them
        // again, so %E5 reaches the server as %E5 and not as %25E5.
        return QNetworkRequest(QUrl::fromEncoded(server_.baseUrl().toUtf8() + p, QUrl::StrictMode));
    }
    // Takes ownership of the reply and turns the asynchronous request into a plain call. The
    // nested loop is what lets the server, living in the same thread, accept the connection and
    // answer; a blocking wait would stall both ends.
    Answer run(QNetworkReply *reply)
    {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not emit finished again, so entering the loop
        // then would wait forever.
        if (!reply->isFinished())
            loop.exec();
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        a.body = reply->readAll();
        delete reply;
        return a;
    }
    const ShopServer &server_;
    QNetworkAccessManager nam_;
};

class ShopServerTest : public testing::Test {
protected:
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. A failed
    // listen is fatal here and the test body is then skipped.
    void SetUp() override { ASSERT_TRUE(server.listen(0)); }
    QStringList storedFiles() const { return QDir(ordersDir()).entryList(QDir::Files); }
    QString ordersDir() const { return dir.filePath(QStringLiteral("orders")); }

    // The order of these members matters: the server takes its path from dir and the client refers
    // to the server. Destruction runs in reverse, so the client goes first and the directory is
    // removed last.
    QTemporaryDir dir;
    ShopServer server{dir.filePath(QStringLiteral("orders"))};
    Client client{server};
};

// Converting to ARGB32 lets tests compare pixels with 0xAARRGGBB constants whatever format the PNG
// was stored in. Bytes that are not a PNG give a null image, which callers catch through isNull or
// the size.
QImage decode(const QByteArray &png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// Every row ends with eol, the last one included, so a row takes w + 2 bytes with the default
// CRLF. The letter for column x of row y is at (w + 2) * y + x.
QByteArray designText(int w, int h, char letter = 'k', const char *eol = "\r\n")
{
    QByteArray t;
    for (int y = 0; y < h; ++y)
        t += QByteArray(w, letter) + eol;
    return t;
}

// Only txt is escaped, since its line breaks must travel as %0D%0A. The text in extra is added raw
// straight after it, so "&width=4" adds a second field while "%2" becomes a cut-off escape at the
// end of txt.
QByteArray orderBody(const QByteArray &txt, const QByteArray &w = "250", const QByteArray &h = "250",
                     const QByteArray &extra = "")
{
    return "sozai=aka&size=10.5&machine=windows&width=" + w + "&height=" + h +
           "&txt=" + txt.toPercentEncoding() + extra;
}

} // namespace

TEST_F(ShopServerTest, NameImagesFillTheFaceInsideTheFrame)
{
    struct Case {
        const char *query;
        bool square;
        // Expected image side: the requested size plus a 20-cell margin on both sides, so size=270
        // gives 270 + 40 = 310.
        int side;
    };
    const Case cases[] = {
        {"/syotaiimage2.php?sei=%E5%B1%B1%E7%94%B0&mei=%E5%A4%AA%E9%83%8E&muki=tate&syotai=t&size=270", false, 310},
        {"/syotaiimage2.php?sei=%E5%B1%B1&mei=&muki=migi&syotai=g&size=210", false, 250},
        {"/syotaiimagekaku2.php?sei=Yamada+Shoten&mei=&muki=hidari&syotai=ka&size=480", true, 520},
        {"/syotaiimagekaku2.php?sei=%E6%A0%AA%E5%BC%8F%E4%BC%9A%E7%A4%BE%E5%B1%B1%E7%94%B0%E5%95%86%E5%BA%97"
         "&mei=&muki=tate&syotai=i&size=420",
         true, 460},
    };
    for (const Case &c : cases) {
        const Answer a = client.get(c.query);
        ASSERT_EQ(a.status, 200) << c.query;
        EXPECT_EQ(a.contentType, QByteArray("image/png"));
        const QImage img = decode(a.body);
        ASSERT_EQ(img.size(), QSize(c.side, c.side)) << c.query;
        // Only opaque green and black; green only inside the face, clear of
        // the 20-cell margin and the 10-cell frame band.
        const double centre = c.side / 2.0, inner = (c.side - 40) / 2.0 - 10;
        // For a side of 310 the centre is 155 and inner is 270 / 2 - 10 = 125. The count guards
        // against a blank image, which would pass every position check below.
        int green = 0;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x) {
                const QRgb p = img.pixel(x, y);
                ASSERT_TRUE(p == 0xFF00FF00u || p == 0xFF000000u) << std::hex << p;
                if (p != 0xFF00FF00u)
                    continue;
                ++green;
                // Measures from the middle of the pixel, so both halves are treated alike: with
                // centre 155, columns 154 and 155 lie at -0.5 and +0.5.
                const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
                // A square face limits each axis by itself; a round one compares squared
                // distances, which avoids a square root.
                if (c.square)
                    ASSERT_TRUE(std::abs(dx) < inner && std::abs(dy) < inner) << x << "," << y;
                else
                    ASSERT_LT(dx * dx + dy * dy, inner * inner) << x << "," << y;
            }
        // Requires more than a fiftieth of the image to be ink: for a side of 310 that is over
        // 96100 / 50 = 1922 green pixels.
        EXPECT_GT(green, c.side * c.side / 50) << c.query;
    }
}

TEST_F(ShopServerTest, NameImageReadsRightToLeftForMigi)
{
    // "一二" in one line: for migi the first character ("一", one bar) is on the right.
    const QByteArray q = "sei=%E4%B8%80%E4%BA%8C&mei=&syotai=t&size=300&muki=";
    // Size 300 gives an image 340 wide, so column 170 splits it into the two halves compared
    // below, one character in each.
    const QImage migi = decode(client.get("/syotaiimage2.php?" + q + "migi").body);
    const QImage hidari = decode(client.get("/syotaiimage2.php?" + q + "hidari").body);
    ASSERT_FALSE(migi.isNull());
    ASSERT_FALSE(hidari.isNull());
    auto greenIn = [](const QImage &img, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += img.pixel(x, y) == 0xFF00FF00u;
        return n;
    };
    // "二" has two bars and more ink than "一".
    EXPECT_GT(greenIn(migi, 0, 170), greenIn(migi, 170, 340));
    // The same text read left to right must give the opposite result, which shows that the
    // direction moves the ink and not some fixed imbalance.
    EXPECT_LT(greenIn(hidari, 0, 170), greenIn(hidari, 170, 340));
}

TEST_F(ShopServerTest, NameImageRefusesBadRequests)
{
    const char *bad[] = {
        "/syotaiimage2.php?sei=&mei=&muki=tate&syotai=t&size=210",         // empty surname
        "/syotaiimage2.php?sei=+&mei=&muki=tate&syotai=t&size=210",        // only a space
        "/syotaiimage2.php?sei=A&mei=&muki=up&syotai=t&size=210",          // unknown direction
        "/syotaiimage2.php?sei=A&mei=&muki=tate&syotai=x&size=210",        // unknown typeface
        "/syotaiimage2.php?sei=A&mei=&muki=tate&syotai=&size=210",         // no typeface
        "/syotaiimage2.php?sei=A&mei=&muki=tate&syotai=t&size=562",        // over the planes
        "/syotaiimage2.php?sei=A&mei=&muki=tate&syotai=t&size=21.5",       // not whole
        "/syotaiimage2.php?sei=A&mei=&muki=tate&syotai=t&size=-210",       // negative
        "/syotaiimage2.php?sei=%FF%FE&mei=&muki=tate&syotai=t&size=210",   // not UTF-8
        "/syotaiimage2.php?sei=%E5%B1&mei=&muki=tate&syotai=t&size=210",   // cut UTF-8
        "/syotaiimage2.php?sei=A%0A&mei=&muki=tate&syotai=t&size=210",     // control character
        "/syotaiimage2.php?sei=A%G1&mei=&muki=tate&syotai=t&size=210",     // broken escape
        "/syotaiimage2.php?sei=A&sei=B&mei=&muki=tate&syotai=t&size=210",  // repeated
        "/syotaiimagekaku2.php?sei=AAAAAAAAAAAAAAAAAAAAA&muki=tate&syotai=t&size=210", // too long
    };
    for (const char *q : bad)
        EXPECT_EQ(client.get(q).status, 400) << q;
    // A known path with the wrong method answers 405 even though the fields are incomplete too,
    // and an unknown path answers 404, so neither is reported as a bad field.
    EXPECT_EQ(client.post("/syotaiimage2.php", "sei=A").status, 405);
    EXPECT_EQ(client.get("/nothing.php").status, 404);
}

TEST_F(ShopServerTest, OfferListIsOneShiftJisLineOfRecords)
{
    const Answer a = client.get("/upload/inzai2.php");
    ASSERT_EQ(a.status, 200);
    EXPECT_TRUE(a.contentType.toLower().contains("shift_jis"));
    // "角" is 0x8A 0x70 in Shift_JIS.
    EXPECT_TRUE(a.body.contains("\x8A\x70"));
    bool ok = false;
    const QString text = fromShiftJis(a.body, &ok);
    ASSERT_TRUE(ok);
    const QString line = text.split(QStringLiteral("\r\n")).first();
    // The trailing comma ends the last record. Splitting therefore yields an empty last part,
    // which must be skipped or it would fail the three-field check below.
    ASSERT_TRUE(line.endsWith(QLatin1Char(',')));
    const QStringList records = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
    EXPECT_GE(records.size(), 14);
    QStringList sizes;
    for (const QString &r : records) {
        // A record is label:material:size, as in "彩樺 10.5mm 2500円:aka:10.5". A colon inside a
        // label would shift the fields and break the count.
        const QStringList f = r.split(QLatin1Char(':'));
        ASSERT_EQ(f.size(), 3) << r.toStdString();
        EXPECT_GE(f[0].size(), 2);
        EXPECT_NE(findMaterial(f[1]), nullptr) << r.toStdString();
        sizes.append(f[2]);
    }
    EXPECT_TRUE(records.contains(QStringLiteral("彩樺 10.5mm 2500円:aka:10.5")));
    EXPECT_TRUE(sizes.contains(QStringLiteral("角24")));
    EXPECT_TRUE(sizes.contains(QStringLiteral("角9")));
}

TEST_F(ShopServerTest, OrderFormPartAndDescription)
{
    // The parameters choose the answer: none gives the list, size gives a form part, sozai alone
    // gives a description. With both, the material is preselected in the form part.
    const Answer a = client.get("/upload/inzai2.php?size=ka21&sozai=tsuge");
    ASSERT_EQ(a.status, 200);
    bool ok = false;
    const QString html = fromShiftJis(a.body, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(html.contains(QStringLiteral("<select name=\"sozai\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<option value=\"tsuge\" selected>本柘")));
    EXPECT_TRUE(html.contains(QStringLiteral("<input type=\"hidden\" name=\"size\" value=\"ka21\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("角21mm")));
    // The answer is a fragment to be placed inside a page's own form, so it must bring neither a
    // form nor a html element.
    EXPECT_FALSE(html.contains(QStringLiteral("<form"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("<html"), Qt::CaseInsensitive));
    EXPECT_TRUE(a.body.contains(toShiftJis(QStringLiteral("本柘"))));

    // Only the size: nothing preselected.
    const QString plain = fromShiftJis(client.get("/upload/inzai2.php?size=16.5").body);
    EXPECT_FALSE(plain.contains(QStringLiteral("selected")));
    EXPECT_EQ(client.get("/upload/inzai2.php?size=ka11").status, 400);
    // The escape is 角 in UTF-8. The list writes square sizes with that character, but this query
    // form is refused, while ka21 is accepted above.
    EXPECT_EQ(client.get("/upload/inzai2.php?size=%E8%A7%9212").status, 400);

    const Answer d = client.get("/upload/inzai2.php?sozai=kokutan");
    ASSERT_EQ(d.status, 200);
    EXPECT_TRUE(fromShiftJis(d.body).contains(QStringLiteral("黒檀")));
    // An empty material is still answered, whereas an unknown one is 404; an unknown size, by
    // contrast, is 400.
    EXPECT_EQ(client.get("/upload/inzai2.php?sozai=").status, 200);
    EXPECT_EQ(client.get("/upload/inzai2.php?sozai=gold").status, 404);
}

TEST_F(ShopServerTest, AnOrderIsStoredAndListedInThisBrowsersCart)
{
    // Each row is 250 letters plus CRLF, 252 bytes. Offset 252 + 3 = 255 is thus pixel (3, 1) and
    // 252 * 2 + 5 = 509 is pixel (5, 2); the untouched letters are k, black.
    QByteArray txt = designText(250, 250);
    txt[0] = 'b';
    txt[252 + 3] = 'g'; // row 1, column 3
    txt[252 * 2 + 5] = 'y';
    const Answer a = client.post("/upload/strtoimg2.php", orderBody(txt));
    ASSERT_EQ(a.status, 200) << a.body.toStdString();
    EXPECT_TRUE(fromShiftJis(a.body).contains(QStringLiteral("ご注文を受け付けました")));
    const QStringList files = storedFiles();
    ASSERT_EQ(files.size(), 2);
    // Falls back to an empty name when no PNG is there, so the size check below fails instead of
    // the index running out of range.
    const QString png = files.filter(QStringLiteral(".png")).value(0);
    const QImage design = QImage(QDir(ordersDir()).filePath(png)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(design.size(), QSize(250, 250));
    EXPECT_EQ(design.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(design.pixel(3, 1), 0xFF00FF00u);
    EXPECT_EQ(design.pixel(5, 2), 0xFFFFFF00u);
    EXPECT_EQ(design.pixel(4, 4), 0xFF000000u);

    const QString cart = fromShiftJis(client.get("/acart/setcook.cgi").body);
    // The cart shows the order by its file name without the four characters of ".png", which ties
    // the listing to the stored file.
    EXPECT_TRUE(cart.contains(QString(png).chopped(4))) << cart.toStdString();
    EXPECT_TRUE(cart.contains(QStringLiteral("彩樺")));
    // Another browser has its own, empty cart.
    Client other(server);
    const QString otherCart = fromShiftJis(other.get("/acart/setcook.cgi").body);
    EXPECT_TRUE(otherCart.contains(QStringLiteral("カートは空です")));
    EXPECT_FALSE(otherCart.contains(QString(png).chopped(4)));
}

TEST_F(ShopServerTest, LineFeedsAloneAreAcceptedToo)
{
    // The body is "lll\nlll", 7 bytes: neither CRLF nor a break after the last row is required.
    const QByteArray txt = designText(3, 2, 'l', "\n").chopped(1); // no final line break
    EXPECT_EQ(client.post("/upload/strtoimg2.php", orderBody(txt, "3", "2")).status, 200);
    EXPECT_EQ(storedFiles().size(), 2);
}

TEST_F(ShopServerTest, MalformedOrdersAreRefusedAndNothingIsStored)
{
    const QByteArray good = designText(4, 3);
    struct Case {
        const char *why;
        QByteArray body;
    };
    // Each body starts from a valid 4 by 3 order and spoils one thing, so that a refusal points at
    // the rule named in why. Here it is one letter in the first row, and below a first row of
    // three letters.
    QByteArray badLetter = good;
    badLetter[2] = 'x';
    QByteArray shortLine = designText(4, 3);
    shortLine.remove(0, 1);
    const Case cases[] = {
        {"letter outside kgrybl", orderBody(badLetter, "4", "3")},
        {"upper case letter", orderBody(designText(4, 3, 'K'), "4", "3")},
        {"a line too short", orderBody(shortLine, "4", "3")},
        {"one line too many", orderBody(designText(4, 4), "4", "3")},
        {"one line too few", orderBody(designText(4, 2), "4", "3")},
        {"width mismatch", orderBody(good, "5", "3")},
        {"width zero", orderBody(QByteArray(), "0", "0")},
        {"width over the planes", orderBody(designText(602, 1), "602", "1")},
        {"width not a number", orderBody(good, "4px", "3")},
        {"width negative", orderBody(good, "-4", "3")},
        {"missing txt", "sozai=aka&size=10.5&machine=windows&width=4&height=3"},
        {"missing sozai", "size=10.5&machine=windows&width=4&height=3&txt=" + good.toPercentEncoding()},
        {"unknown sozai", "sozai=gold&size=10.5&machine=windows&width=4&height=3&txt=" + good.toPercentEncoding()},
        {"unknown size", "sozai=aka&size=11&machine=windows&width=4&height=3&txt=" + good.toPercentEncoding()},
        {"bad machine", "sozai=aka&size=10.5&machine=a%20b&width=4&height=3&txt=" + good.toPercentEncoding()},
        {"repeated field", orderBody(good, "4", "3", "&width=4")},
        {"unknown field", orderBody(good, "4", "3", "&note=hi")},
        {"broken escape", orderBody(good, "4", "3", "%2")},
        {"empty body", QByteArray()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(client.post("/upload/strtoimg2.php", c.body).status, 400) << c.why;
    EXPECT_EQ(client.post("/upload/strtoimg2.php", orderBody(good, "4", "3"), "text/plain").status, 400);
    EXPECT_EQ(client.get("/upload/strtoimg2.php").status, 405);
    // Checked once after all the requests, so a file left by any of them fails the test. A
    // directory that does not exist lists as empty too.
    EXPECT_TRUE(storedFiles().isEmpty()) << storedFiles().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ShopServerTest, OversizedRequestsAreRefusedOnTheWire)
{
    // The server runs in this thread: wait in an event loop, not in a blocking call.
    auto raw = [&](const QByteArray &bytes) {
        QTcpSocket s;
        QByteArray answer;
        QEventLoop loop;
        QObject::connect(&s, &QTcpSocket::connected, [&] { s.write(bytes); });
        QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
        QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        s.connectToHost(QHostAddress::LocalHost, server.port());
        loop.exec();
        // Picks up bytes that were still buffered when the closing signal ended the loop.
        answer += s.readAll();
        return answer.split('\r').value(0);
    };
    // A body larger than any design, announced up front: refused before it is read.
    EXPECT_EQ(raw("POST /upload/strtoimg2.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
                  "application/x-www-form-urlencoded\r\nContent-Length: 5000000\r\n\r\nsozai=aka"),
              QByteArray("HTTP/1.1 400 Bad Request"));
    // Here the head itself is too large, through one header of 20000 bytes, not the body.
    EXPECT_EQ(raw("GET /upload/inzai2.php HTTP/1.1\r\nX: " + QByteArray(20000, 'a') + "\r\n\r\n"),
              QByteArray("HTTP/1.1 400 Bad Request"));
    EXPECT_EQ(raw("POST /upload/strtoimg2.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
              QByteArray("HTTP/1.1 400 Bad Request"));
    EXPECT_EQ(raw("NONSENSE\r\n\r\n"), QByteArray("HTTP/1.1 400 Bad Request"));
    EXPECT_TRUE(storedFiles().isEmpty());
}

TEST(FormFields, Decoding)
{
    // Covers the edge cases together: a plus is a space but %2b is a literal plus, a name without
    // "=" has an empty value, and an empty name does not fail the parse.
    const auto f = parseFormFields("a=1+2&b=%E5%B1%B1&c&=x&d=%41%2b");
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(fieldValue(*f, "a"), QByteArray("1 2"));
    EXPECT_EQ(fieldValue(*f, "b"), QByteArray("\xE5\xB1\xB1"));
    EXPECT_EQ(fieldValue(*f, "c"), QByteArray(""));
    EXPECT_EQ(fieldValue(*f, "d"), QByteArray("A+"));
    // An absent field has no value at all, unlike "c" above, which is present but empty.
    EXPECT_FALSE(fieldValue(*f, "e").has_value());
    // An escape cut short or with non-hex digits rejects the whole input, not just its own field.
    EXPECT_FALSE(parseFormFields("a=%4").has_value());
    EXPECT_FALSE(parseFormFields("a=%zz").has_value());
}
