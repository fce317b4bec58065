#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shop/offer_list.h"
#include "shop/order_page.h"
#include "shop/shop_catalogue.h"
#include "shop/shop_request.h"
#include "shop/shop_server.h"
#include "test_support.h"

using namespace hanko;

namespace {

QList<MaterialOffer> parse(const QString &line) { return parseOfferList(toShiftJis(line)); }

// An empty round 10.5 design (250 pixels) with cells of every letter in its top rows.
SealDocument letterDesign()
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    doc.design.strokes.at(126, 125) = 1; // g
    doc.design.strokes.at(1, 0) = 1;     // l
    doc.design.frame.at(2, 0) = 1;  // a frame cell outside the material is still b
    doc.design.frame.at(3, 0) = 1;
    doc.design.strokes.at(3, 0) = 1;     // and l
    doc.design.render();
    return doc;
}

} // namespace

TEST(OfferList, RecordsOfTheFirstLine)
{
    struct Case {
        const char *name;
        QString line;
        QList<MaterialOffer> expected;
    };
    const MaterialOffer a{QStringLiteral("彩樺 12mm 3000円"), QStringLiteral("aka"), QStringLiteral("12")};
    const MaterialOffer b{QStringLiteral("黒檀 角21mm 9000円"), QStringLiteral("kokutan"), QStringLiteral("角21")};
    const Case cases[] = {
        {"two records", QStringLiteral("彩樺 12mm 3000円:aka:12,黒檀 角21mm 9000円:kokutan:角21,"), {a, b}},
        {"no final comma", QStringLiteral("彩樺 12mm 3000円:aka:12,黒檀 角21mm 9000円:kokutan:角21"), {a}},
        {"one-character display", QStringLiteral("x:aka:12,彩樺 12mm 3000円:aka:12,"), {a}},
        {"no colon", QStringLiteral("no colon here,彩樺 12mm 3000円:aka:12,"), {a}},
        {"empty display", QStringLiteral(":aka:12,"), {}},
        {"size keeps colons", QStringLiteral("ab:c:d:e,"), {{QStringLiteral("ab"), QStringLiteral("c"), QStringLiteral("d:e")}}},
        {"second line ignored", QStringLiteral("彩樺 12mm 3000円:aka:12,\r\nzz:tsuge:15,"), {a}},
        {"empty answer", QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.line), c.expected) << c.name;
}

TEST(OfferList, TheLocalShopsListParsesIntoItsOffers)
{
    const QList<MaterialOffer> offers = parseOfferList(offerListText());
    ASSERT_EQ(offers.size(), 3 * 14);
    EXPECT_EQ(offers.first(), (MaterialOffer{QStringLiteral("彩樺 10.5mm 2500円"), QStringLiteral("aka"), QStringLiteral("10.5")}));
    for (const MaterialOffer &o : offers)
        EXPECT_TRUE(materialIndexOfSizeCode(o.size).has_value()) << o.size.toStdString();
}

TEST(OfferList, BuiltinOffers)
{
    const QList<MaterialOffer> &b = builtinOffers();
    // One offer for each size of the editor's list, in its order.
    ASSERT_EQ(b.size(), materialItems().size());
    for (int i = 0; i < b.size(); ++i) {
        EXPECT_EQ(b.at(i), (MaterialOffer{materialItems().at(i) + QStringLiteral("mm"), QStringLiteral("aka"),
                                          materialItems().at(i)}));
        EXPECT_EQ(materialIndexOfSizeCode(b.at(i).size), i);
    }
}

TEST(OfferList, SizeCodesOfBothWindows)
{
    struct Case {
        int side;
        bool square;
        const char *offer, *order;
    };
    const Case cases[] = {
        {250, false, "10.5", "10.5"}, {251, false, "12", "12"},   {280, false, "12", "12"},
        {310, false, "13.5", "13.5"}, {340, false, "15", "15"},   {370, false, "16.5", "16.5"},
        {400, false, "18", "18"},     {460, false, "18", "18"},   {240, false, "10", "10.5"},
        {220, true, "角9", "ka9"},     {250, true, "角10.5", "ka10.5"},
        {280, true, "角12", "ka12"},  {400, true, "角18", "ka18"}, {430, true, "角18", "ka18"},
        {460, true, "角21", "ka21"},  {490, true, "角21", "ka21"}, {520, true, "角24", "ka24"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(offerSizeCode(c.side, c.square), QString::fromUtf8(c.offer)) << c.side << c.square;
        EXPECT_EQ(orderSizeCode(c.side, c.square), QString::fromUtf8(c.order)) << c.side << c.square;
    }
    // What the windows tell the user, in millimetres.
    EXPECT_EQ(sizeLabel(250, false), QStringLiteral("10.5mm"));
    EXPECT_EQ(sizeLabel(240, false), QStringLiteral("10mm"));
    EXPECT_EQ(sizeLabel(220, true), QStringLiteral("角9mm"));
    EXPECT_EQ(sizeLabel(520, true), QStringLiteral("角24mm"));
    // Size codes to the editor's size list; "角16.5" does not exist.
    EXPECT_EQ(materialIndexOfSizeCode(QStringLiteral("10")), 0);
    EXPECT_EQ(materialIndexOfSizeCode(QStringLiteral("10.5")), 1);
    EXPECT_EQ(materialIndexOfSizeCode(QStringLiteral("18")), 6);
    EXPECT_EQ(materialIndexOfSizeCode(QStringLiteral("角9")), 7);
    EXPECT_EQ(materialIndexOfSizeCode(QStringLiteral("角24")), 14);
    EXPECT_FALSE(materialIndexOfSizeCode(QStringLiteral("角16.5")));
    EXPECT_FALSE(materialIndexOfSizeCode(QStringLiteral("ka21")));
}

TEST(OfferList, SelectionOnActivationKeepsTheMaterialAndFollowsTheDesign)
{
    const QString code = offerSizeCode(370, false);
    ASSERT_EQ(code, QStringLiteral("16.5"));
    const QList<MaterialOffer> builtins = builtinOffers();
    // "aka" of another size selected: the built-in 16.5.
    EXPECT_EQ(offerOnActivation(builtins, 1, code), 5);
    // With the shop's list after it, the last "aka" 16.5 wins.
    const QList<MaterialOffer> all = builtins + parseOfferList(offerListText());
    const int chosen = offerOnActivation(all, 1, code);
    EXPECT_GE(chosen, builtins.size());
    EXPECT_EQ(all.at(chosen).sozai, QStringLiteral("aka"));
    EXPECT_EQ(all.at(chosen).size, QStringLiteral("16.5"));
    // A tsuge offer stays tsuge.
    int tsuge12 = -1;
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).sozai == QStringLiteral("tsuge") && all.at(i).size == QStringLiteral("12"))
            tsuge12 = i;
    const int t = offerOnActivation(all, tsuge12, code);
    EXPECT_EQ(all.at(t).sozai, QStringLiteral("tsuge"));
    EXPECT_EQ(all.at(t).size, QStringLiteral("16.5"));
    // A fitting selection stays; no fitting offer keeps the selection.
    EXPECT_EQ(offerOnActivation(builtins, 5, code), 5);
    EXPECT_EQ(offerOnActivation(builtins, 2, QStringLiteral("角16.5")), 2);
    // Nothing selected: the first that fits, else the first.
    EXPECT_EQ(offerOnActivation(all, -1, code), 5);
    EXPECT_EQ(offerOnActivation(builtins, -1, QStringLiteral("角16.5")), 0);
    EXPECT_EQ(offerOnActivation({}, -1, code), -1);
}

TEST(OfferList, CodesAreUrlEncodedSoTheyCannotAddQueryKeys)
{
    const QString base = QStringLiteral("https://shop.example");
    EXPECT_EQ(descriptionUrl(base, QStringLiteral("aka")), "https://shop.example/upload/inzai2.php?sozai=aka");
    EXPECT_EQ(descriptionUrl(base, QStringLiteral("aka&size=ka24#x")),
              "https://shop.example/upload/inzai2.php?sozai=aka%26size%3Dka24%23x");
    EXPECT_EQ(descriptionUrl(base, QString()), "https://shop.example/upload/inzai2.php?sozai=");
    EXPECT_EQ(orderFormUrl(base, QStringLiteral("ka21"), QStringLiteral("tsuge")),
              "https://shop.example/upload/inzai2.php?size=ka21&sozai=tsuge");
    EXPECT_EQ(orderFormUrl(base, QStringLiteral("16.5"), QString()), "https://shop.example/upload/inzai2.php?size=16.5");
    EXPECT_EQ(orderFormUrl(base, QStringLiteral("12"), QStringLiteral("黒檀")),
              "https://shop.example/upload/inzai2.php?size=12&sozai=%E9%BB%92%E6%AA%80");
    EXPECT_EQ(cartUrl(base), "https://shop.example/acart/setcook.cgi");
    EXPECT_EQ(orderUploadUrl(base), "https://shop.example/upload/strtoimg2.php");
}

TEST(OrderPage, BmptostrLettersAndShape)
{
    const SealDocument doc = letterDesign();
    const QByteArray text = designAsText(doc.design);
    ASSERT_EQ(text.size(), 250 * 252);
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 251); // the last line ends with CR LF too
    EXPECT_TRUE(lines.last().isEmpty());
    for (int y = 0; y < 250; ++y) {
        ASSERT_EQ(lines.at(y).size(), 251) << y;
        ASSERT_TRUE(lines.at(y).endsWith('\r')) << y;
    }
    auto at = [&](int x, int y) { return lines.at(y).at(x); };
    EXPECT_EQ(at(0, 0), 'b');
    EXPECT_EQ(at(1, 0), 'l');
    EXPECT_EQ(at(2, 0), 'b');
    EXPECT_EQ(at(3, 0), 'l');
    EXPECT_EQ(at(125, 125), 'k');
    EXPECT_EQ(at(126, 125), 'g');
    // The round frame crosses the top of the centre column.
    int frameRow = -1;
    for (int y = 0; y < 125 && frameRow < 0; ++y)
        if (doc.design.frame.at(125, y) && doc.design.material.at(125, y))
            frameRow = y;
    ASSERT_GE(frameRow, 0);
    EXPECT_EQ(at(125, frameRow), 'r');
    SealDocument withStroke = doc;
    withStroke.design.strokes.at(125, frameRow) = 1;
    EXPECT_EQ(designAsText(withStroke.design).at(frameRow * 252 + 125), 'y');
    // Every letter is the colour the design bitmap shows, but for a frame
    // cell outside the material (which real frames never have).
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 250; ++x) {
            if (doc.design.frame.at(x, y) && !doc.design.material.at(x, y))
                continue;
            const char c = at(x, y);
            const uint32_t expected = c == 'k' ? 0xFF000000u : c == 'g' ? 0xFF00FF00u : c == 'r' ? 0xFFFF0000u
                                    : c == 'y' ? 0xFFFFFF00u : c == 'b' ? 0xFF0000FFu : 0xFF00FFFFu;
            ASSERT_EQ(doc.design.ruleColour(x, y), expected) << x << "," << y;
        }
}

TEST(OrderPage, NineteenLinesByteForByteInShiftJis)
{
    const QString formPart = QStringLiteral("<select name=\"sozai\"><option value=\"aka\">彩樺</option></select>\n"
                                            "<input type=\"hidden\" name=\"size\" value=\"12\">\n");
    const QByteArray page = orderPage(QStringLiteral("https://shop.example"), formPart, 2, 3, "gk\r\nrb\r\nyl\r\n");
    const QByteArray expected =
        "<HTML>\r\n"
        "<head>\r\n"
        "<meta charset=\"sjis\">\r\n"
        "<title>\x94\xc5\x89\xba\x83" "f\x81[\x83^\x82\xcc\x93]\x91\x97</title>\r\n"
        "</head>\r\n"
        "<BODY>\r\n"
        "<H2>\x94\xc5\x89\xba\x83" "f\x81[\x83^\x82\xcc\x93]\x91\x97</H2>\r\n"
        "<P>\x8d\xec\x90\xac\x82\xb5\x82\xbd\x83I\x83\x8a\x83W\x83i\x83\x8b\x82\xcc\x88\xf3\x89" "e\x82\xcc\x88\xf3\x8a\xd3\x82\xf0\x92\x8d\x95\xb6\x82\xb7\x82\xe9\x82\xbd\x82\xdf\x82\xc9\x83" "f\x81[\x83^\x82\xf0\x93]\x91\x97\x82\xb5\x82\xdc\x82\xb7\x81" "B<BR>\r\n"
        "\x88\xf3\x8d\xde\x82\xf0\x91I\x82\xd1\x81" "A\x97\xbf\x8b\xe0\x82\xf0\x8am\x94" "F\x82\xb5\x82\xc4\x81u\x83" "f\x81[\x83^\x91\x97\x90M\x81v\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B</P>\r\n"
        "<form method=\"post\" action=\"https://shop.example/upload/strtoimg2.php\">\r\n"
        "<select name=\"sozai\"><option value=\"aka\">\x8d\xca\x8a\x92</option></select>\r\n"
        "<input type=\"hidden\" name=\"size\" value=\"12\">\r\n"
        "<input name=\"machine\" type=\"hidden\" value=\"windows\">\r\n"
        "<input type=\"hidden\" name=\"width\" value=\"2\">\r\n"
        "<input type=\"hidden\" name=\"height\" value=\"3\">\r\n"
        "<input type=\"hidden\" name=\"txt\" value=\"gk\r\nrb\r\nyl\r\n\">\r\n"
        "<input type=\"submit\" value=\"\x83" "f\x81[\x83^\x91\x97\x90M\">\r\n"
        "</form>\r\n"
        "</BODY>\r\n"
        "</HTML>\r\n";
    EXPECT_EQ(page.toStdString(), expected.toStdString());
}

TEST(OrderPage, WrittenAtomicallyReplacingTheOldOne)
{
    const QString path = orderPagePath();
    EXPECT_EQ(path, QDir(test::dataDir()).filePath(QStringLiteral("test.html")));
    writeOrderPage("old page, longer than the new one", path);
    writeOrderPage("new", path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
    EXPECT_EQ(QDir(test::dataDir()).entryList(QDir::Files), QStringList{QStringLiteral("test.html")});
    // A folder in the way is an error with the user's message.
    const QString blocked = QDir(test::dataDir()).filePath(QStringLiteral("dir"));
    QDir().mkpath(blocked);
    EXPECT_THROW(writeOrderPage("x", blocked), HankoError);
}

TEST(OrderPage, FormPartControlsAsABrowserSendsThem)
{
    const QString html = QStringLiteral(
        "<p>印材：<select name=\"sozai\">\r\n<option value=\"aka\">彩樺</option>\r\n"
        "<option value=\"tsuge\" selected>本柘</option>\r\n</select>\r\n"
        "<input type=\"hidden\" name=\"size\" value=\"ka21\">"
        "<input type=checkbox name=gift value=yes><input type='checkbox' name='wrap' checked>"
        "<input type=\"radio\" name=\"ship\" value=\"a\"><input type=\"radio\" name=\"ship\" value=\"b\" checked>"
        "<!-- <input type=\"hidden\" name=\"commented\" value=\"x\"> -->"
        "<input type=\"text\" name=\"memo\" value=\"A &amp; B &#x3042;\" disabled>"
        "<input name=\"note\" value=\"&quot;hi&quot;\">"
        "<select name=\"count\"><option>1</option><option> 2  </option></select>"
        "<textarea name=\"comment\">\nline1\nline2</textarea>"
        "<input type=\"submit\" name=\"go\" value=\"送る\"><input type=\"image\" name=\"img\" src=\"a.png\">");
    const QList<FormControl> controls = formPartControls(html);
    QStringList seen;
    for (const FormControl &c : controls)
        seen << c.name + QLatin1Char('=') + c.value;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("sozai=tsuge"), QStringLiteral("size=ka21"), QStringLiteral("wrap=on"),
                                 QStringLiteral("ship=b"), QStringLiteral("note=\"hi\""), QStringLiteral("count=1"),
                                 QStringLiteral("comment=line1\nline2")}));
    EXPECT_EQ(controls.at(0).choices, (QStringList{QStringLiteral("aka"), QStringLiteral("tsuge")}));
    EXPECT_EQ(controls.at(5).choices, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Broken markup gives what it can and never runs past the text.
    EXPECT_TRUE(formPartControls(QStringLiteral("<input name=\"a")).isEmpty());
    EXPECT_TRUE(formPartControls(QStringLiteral("<<<>>><select name=x><option")).isEmpty());
    EXPECT_EQ(pageTitle(QStringLiteral("<html><TITLE lang=ja>\n ご注文 &amp; 受付 </title>")), QStringLiteral("ご注文 & 受付"));
    EXPECT_EQ(pageTitle(QStringLiteral("<html>no title")), QString());
}

TEST(OrderPage, FieldsAndTheirEncoding)
{
    OrderPage page;
    page.width = 2;
    page.height = 1;
    page.designText = "gk\r\n";
    page.formPart = QStringLiteral("<select name=\"sozai\"><option value=\"aka\">a</option><option value=\"kokutan\">k</option></select>"
                                   "<input type=\"hidden\" name=\"size\" value=\"12\">");
    const auto fields = orderFields(page, QStringLiteral("kokutan"));
    EXPECT_EQ(encodeShiftJisForm(fields), "sozai=kokutan&size=12&machine=windows&width=2&height=1&txt=gk%0D%0A");
    EXPECT_THROW(orderFields(page, QStringLiteral("gold")), HankoError);
    EXPECT_EQ(encodeShiftJisForm({{QStringLiteral("a b"), QStringLiteral("彩*~&=")}}), "a+b=%8D%CA*%7E%26%3D");
}

namespace {

class OrderToTheLocalShop : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(0)); }
    QString ordersDir() const { return QDir(test::dataDir()).filePath(QStringLiteral("orders")); }
    ShopServer server{QDir(test::dataDir()).filePath(QStringLiteral("orders"))};
};

} // namespace

TEST_F(OrderToTheLocalShop, TheStoredOrderIsTheDesign)
{
    SealDocument doc;
    test::makeEmpty(doc, QStringLiteral("10.5"));
    doc.design.strokes.at(1, 1) = 1; // outside the material
    for (int i = 60; i < 190; ++i)
        doc.design.strokes.at(i, i) = 1;
    doc.design.render();
    QStringList received;
    QObject::connect(&server, &ShopServer::orderReceived, [&](const StoredOrder &o) { received << o.id; });
    const OrderPage page = fetchOrderPage(doc.design, server.baseUrl(), QStringLiteral("tsuge"));
    EXPECT_EQ(page.sizeCode, QStringLiteral("10.5"));
    EXPECT_TRUE(page.formPart.contains(QStringLiteral("<option value=\"tsuge\" selected>"))) << page.formPart.toStdString();
    EXPECT_TRUE(page.html.contains("action=\"" + server.baseUrl().toLatin1() + "/upload/strtoimg2.php\""));
    const ShopAnswer answer = shopPostForm(orderUploadUrl(server.baseUrl()),
                                           encodeShiftJisForm(orderFields(page, QStringLiteral("tsuge"))));
    EXPECT_EQ(pageTitle(answerText(answer)), QStringLiteral("ご注文の受付"));
    ASSERT_FALSE(answer.orderId.isEmpty());
    EXPECT_EQ(received, QStringList{QString::fromLatin1(answer.orderId)});
    const QImage stored = QImage(QDir(ordersDir()).filePath(QString::fromLatin1(answer.orderId) + QStringLiteral(".png")))
                              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(stored, doc.design.bitmap);
}

TEST_F(OrderToTheLocalShop, FailuresAreTheUsersMessages)
{
    // A square 21 design asks for ka21; an unknown size is the shop's error.
    EXPECT_NO_THROW(shopGet(orderFormUrl(server.baseUrl(), QStringLiteral("ka21"), QString())));
    try {
        shopGet(orderFormUrl(server.baseUrl(), QStringLiteral("ka99"), QString()));
        ADD_FAILURE();
    } catch (const HankoError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ショップがエラーを返しました（HTTP 400）"));
    }
    // Nobody listening.
    const QByteArray dead = test::deadShopAddress().toLatin1();
    try {
        shopGet(dead + "/upload/inzai2.php");
        ADD_FAILURE();
    } catch (const HankoError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ショップに接続できませんでした"))) << e.message().toStdString();
    }
    // A shop that accepts and never answers is given up after the time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held << silent.nextPendingConnection(); });
    try {
        shopGet("http://127.0.0.1:" + QByteArray::number(silent.serverPort()) + "/upload/inzai2.php", 300);
        ADD_FAILURE();
    } catch (const HankoError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ショップが1秒以内に応答しませんでした"));
    }
    EXPECT_THROW(shopGet("ftp://127.0.0.1/x"), HankoError);
}
