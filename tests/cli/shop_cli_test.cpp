/*
 * Runs the new and shop-server commands as separate processes and checks them from outside.
 * Designs are judged by decoding the PNG and looking at its size and pixel colours, failures by
 * exit code and message, and the server by sending real HTTP requests to the address it prints.
 * The ports are chosen by the system, so the tests do not depend on a fixed one being free.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTimer>

#include "shop/shop_catalogue.h"
#include "test_support.h"

using namespace hanko;


TEST(CliNew, NameDesignFromTheEmbeddedShop)
{
    const QString out = QDir(test::dataDir()).filePath(QStringLiteral("a.png"));
    QByteArray err;
    ASSERT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("13.5"),
                              QStringLiteral("--sei"), QStringLiteral("山田"), QStringLiteral("--mei"),
                              QStringLiteral("太郎"), QStringLiteral("-o"), out},
                             nullptr, &err),
              0)
        << err.toStdString();
    const QImage img = QImage(out).convertToFormat(QImage::Format_ARGB32);
    // The sizes here follow 20 pixels a millimetre with a margin of 20 on each side: 13.5 * 20 +
    // 40 = 310. The material's radius is therefore 135 pixels about the centre at 155, and the
    // ring takes the outer 10 of them.
    ASSERT_EQ(img.size(), QSize(310, 310));
    // Green name pixels inside a red ring, blue outside the material.
    const double c = 155, outer = 135, inner = 125;
    int green = 0, red = 0;
    for (int y = 0; y < 310; ++y)
        for (int x = 0; x < 310; ++x) {
            const QRgb p = img.pixel(x, y);
            // The half pixel measures from the middle of each pixel. The tests below leave one
            // pixel free on either side of each edge, where the colours may be mixed.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c, r = std::sqrt(dx * dx + dy * dy);
            if (r > outer + 1) {
                ASSERT_EQ(p, 0xFF0000FFu) << x << "," << y;
            }
            if (r > inner + 1 && r < outer - 1) {
                // The mask looks at alpha and red alone, so a ring pixel may carry some green or
                // blue: 0xFFFF8080 passes and 0xFF00FF00 does not.
                ASSERT_EQ(p & 0xFFFF0000u, 0xFFFF0000u) << x << "," << y;
                ++red;
            }
            if (p == 0xFF00FF00u) {
                ++green;
                ASSERT_LT(r, inner) << x << "," << y;
            }
        }
    // The checks in the loop would also pass on a design with no name at all, so the counts ask
    // for substance. The ring between radii 126 and 134 covers about pi * (17956 - 15876) = 6534
    // pixels, which puts 6000 just under the full figure.
    EXPECT_GT(green, 3000);
    EXPECT_GT(red, 6000);
}

TEST(CliNew, SquareAndEmptyAndErrors)
{
    const QString dir = test::dataDir();
    const QString sq = QDir(dir).filePath(QStringLiteral("sq.png"));
    ASSERT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("角24"),
                              QStringLiteral("--sei"), QStringLiteral("株式会社山田商店"), QStringLiteral("--typeface"),
                              QStringLiteral("行書"), QStringLiteral("--direction"), QStringLiteral("右から左"),
                              QStringLiteral("-o"), sq}),
              0);
    const QImage square = QImage(sq).convertToFormat(QImage::Format_ARGB32);
    // 24 * 20 + 40 = 520.
    ASSERT_EQ(square.size(), QSize(520, 520));
    // x = 20 is the first column after the margin, taken at half height, so it lies on the left
    // band. The point below is one pixel inside the square's corner and yet has the outside
    // colour.
    EXPECT_EQ(square.pixel(20, 260), 0xFFFF0000u); // square band
    EXPECT_EQ(square.pixel(21, 21), 0xFF0000FFu);  // cut corner

    // No surname: an empty framed design, and no shop needed at all.
    const QString empty = QDir(dir).filePath(QStringLiteral("e.png"));
    ASSERT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("10"),
                              QStringLiteral("--shop"), QStringLiteral("http://127.0.0.1:1"), QStringLiteral("-o"),
                              empty}),
              0);
    // 10 * 20 + 40 = 240, so the size comes out right although the shop address given has nothing
    // to offer.
    EXPECT_EQ(QImage(empty).size(), QSize(240, 240));

    // A shop that refuses the connection: "Image not found", exit 1, no file.
    QString closed;
    {
        // Listening on port 0 yields a port that was free a moment ago. The server closes at the
        // end of this block, and it must do so before the program runs, or the connection would be
        // accepted and not refused.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        closed = QStringLiteral("http://127.0.0.1:%1").arg(s.serverPort());
    }
    const QString none = QDir(dir).filePath(QStringLiteral("none.png"));
    QByteArray err;
    EXPECT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("12"),
                              QStringLiteral("--sei"), QStringLiteral("A"), QStringLiteral("--shop"), closed,
                              QStringLiteral("-o"), none},
                             nullptr, &err),
              1);
    EXPECT_TRUE(err.contains("Image not found")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(none));

    // From here on, an unknown size, an unknown typeface and a missing -o are usage errors with
    // exit 2. A shop address with an unsupported scheme is accepted as an argument and fails with
    // 1.
    EXPECT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("11"),
                              QStringLiteral("-o"), none}),
              2);
    EXPECT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("12"),
                              QStringLiteral("--typeface"), QStringLiteral("明朝"), QStringLiteral("-o"), none}),
              2);
    EXPECT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("12")}), 2);
    EXPECT_EQ(test::runHanko({QStringLiteral("new"), QStringLiteral("--size"), QStringLiteral("12"),
                              QStringLiteral("--sei"), QStringLiteral("A"), QStringLiteral("--shop"),
                              QStringLiteral("ftp://x"), QStringLiteral("-o"), none}),
              1);
}

TEST(CliShopServer, ServesUntilStoppedAndKeepsOrdersInItsFolder)
{
    const QString orders = QDir(test::dataDir()).filePath(QStringLiteral("my-orders"));
    QProcess p;
    // Port 0 lets the system choose, so the real address has to be taken from what the server
    // prints.
    p.start(QStringLiteral(HANKO_BINARY),
            {QStringLiteral("shop-server"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--orders"),
             orders});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray line;
    // Output may arrive in pieces, so it is collected until the HTTPS setting has appeared, for at
    // most 100 rounds of 100 ms, about ten seconds.
    for (int i = 0; i < 100 && !line.contains("HANKO_SHOP_HTTPS="); ++i) {
        p.waitForReadyRead(100);
        line += p.readAllStandardOutput();
    }
    const qsizetype at = line.indexOf("http://127.0.0.1:");
    ASSERT_GE(at, 0) << line.toStdString();
    // The address runs from its first occurrence to the next comma; trimming removes a line end if
    // no comma follows on that line.
    const QByteArray base = line.mid(at).split(',').first().trimmed();
    // Both settings a program needs to use it, the HTTPS one included (plain HTTP is all it speaks).
    auto printed = [&](const QByteArray &key) {
        // The '=' is part of the prefix, which keeps HANKO_SHOP_HTTP from matching the
        // HANKO_SHOP_HTTPS line. A key that was not printed gives an empty value, and the
        // comparison then fails.
        for (const QByteArray &l : line.split('\n'))
            if (l.trimmed().startsWith(key + '='))
                return l.trimmed().mid(key.size() + 1);
        return QByteArray();
    };
    EXPECT_EQ(printed("HANKO_SHOP_HTTP"), base) << line.toStdString();
    EXPECT_EQ(printed("HANKO_SHOP_HTTPS"), base) << line.toStdString();

    QNetworkAccessManager nam;
    // Waits in a local event loop until the reply is finished. Connecting after the request was
    // made is in time, because the signal comes only once events are processed. deleteLater()
    // merely schedules the deletion, so the body can still be read on the next line. With no HTTP
    // response the status is 0.
    auto request = [&](QNetworkReply *reply) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return std::make_pair(status, reply->readAll());
    };
    const auto offers = request(nam.get(QNetworkRequest(QUrl(QString::fromLatin1(base + "/upload/inzai2.php")))));
    EXPECT_EQ(offers.first, 200);
    // The shop's list is in Shift_JIS and has to be decoded before the text can be searched.
    EXPECT_TRUE(fromShiftJis(offers.second).contains(QStringLiteral(":aka:10.5,")));
    QNetworkRequest post(QUrl(QString::fromLatin1(base + "/upload/strtoimg2.php")));
    post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    EXPECT_EQ(request(nam.post(post, QByteArray("sozai=kokutan&size=ka12&machine=windows&width=2&height=1&txt=gr")))
                  .first,
              200);
    // One posted order leaves two files in the folder given with --orders; the request for the
    // list adds none.
    EXPECT_EQ(QDir(orders).entryList(QDir::Files).size(), 2);
    // On Unix this sends SIGTERM, and the server has five seconds to end.
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(5000));

    // The address is 127.0.0.1 only; a port in use is an error.
    QTcpServer taken;
    // This listener stays open while the program runs, so the port really is in use, unlike the
    // one released on purpose in the test for a refused connection.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QByteArray err;
    EXPECT_EQ(test::runHanko({QStringLiteral("shop-server"), QStringLiteral("--port"),
                              QString::number(taken.serverPort())},
                             nullptr, &err),
              1);
    EXPECT_TRUE(err.contains("cannot listen")) << err.toStdString();

    QByteArray help;
    EXPECT_EQ(test::runHanko({QStringLiteral("shop-server"), QStringLiteral("--help")}, &help), 0);
    EXPECT_TRUE(help.contains("HANKO_SHOP_HTTPS=http://127.0.0.1:PORT")) << help.toStdString();
    // An unknown option is a usage error with 2, as opposed to the 1 for a port that cannot be
    // had.
    EXPECT_EQ(test::runHanko({QStringLiteral("shop-server"), QStringLiteral("--bogus")}, nullptr, &err), 2);
}
