/*
 * Places orders through hanko order and checks what the shop stored against the design that was
 * sent. Orders go to the shop embedded in the command, or to a separate shop-server process
 * started by the last test. The order number printed on stdout links the two sides, as it names
 * the stored image and record. The tests in between check that a refused order leaves nothing
 * behind: no orders folder and, for a blank seal, no order page. These checks rely on the test
 * data directory holding no orders from another test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>

#include "shapes/frames.h"
#include "shop/order_page.h"
#include "document/design_file.h"
#include "test_support.h"

using namespace hanko;

namespace {

// A square 21 mm design with a diagonal stroke, saved as a design file.
QString squareDesign(SealDocument &doc)
{
    // Fills the caller's document instead of a local one, so a test can later compare the bitmap
    // it sent with the one the shop stored.
    buildEmptyDesign(doc, QStringLiteral("角21"));
    // Runs well inside the 460 cells of a side, from (100, 100) to (359, 359), one cell thick.
    for (int i = 100; i < 360; ++i)
        doc.design.strokes.at(i, i) = 1;
    // The saved image comes from the bitmap, which doesn't show the stroke until it is rendered.
    doc.design.render();
    const QString path = QDir(test::dataDir()).filePath(QStringLiteral("square.png"));
    writeImageAtomically(doc.design.bitmap, path);
    return path;
}

// Returns the rest of the first line that begins with the prefix, without the spaces around it:
// for the line "order: 17" and the prefix "order:" that is "17". If no such line exists the result
// is empty, which callers test for.
QString lineAfter(const QByteArray &text, const char *prefix)
{
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(qstrlen(prefix))).trimmed();
    return {};
}

} // namespace

TEST(CliOrder, OrdersFromTheEmbeddedShop)
{
    SealDocument doc;
    const QString design = squareDesign(doc);
    QByteArray out, err;
    // Without --shop the order goes to the embedded shop, so no server has to be started.
    ASSERT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("kokutan")},
                             &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(lineAfter(out, "title:"), QStringLiteral("ご注文の受付")) << out.toStdString();
    // Checked before use, because an empty number would turn the paths below into ".png" and
    // ".txt".
    const QString id = lineAfter(out, "order:");
    ASSERT_FALSE(id.isEmpty()) << out.toStdString();
    const QDir orders(QDir(test::dataDir()).filePath(QStringLiteral("orders")));
    // Compared pixel for pixel. The loaded image is first brought to ARGB32, since images of
    // different formats don't count as equal.
    EXPECT_EQ(QImage(orders.filePath(id + QStringLiteral(".png"))).convertToFormat(QImage::Format_ARGB32), doc.design.bitmap);
    QFile record(orders.filePath(id + QStringLiteral(".txt")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QByteArray fields = record.readAll();
    EXPECT_TRUE(fields.contains("sozai=kokutan\n")) << fields.toStdString();
    EXPECT_TRUE(fields.contains("size=ka21\n"));
    // The pixel size of the whole bitmap for the 21 mm square, which the record gives beside the
    // size code ka21.
    EXPECT_TRUE(fields.contains("width=460\nheight=460\n"));
    // The same order page as the editor writes.
    QFile page(orderPagePath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    // The design travels inside the page as text in a hidden field, so this shows that the page
    // carries this very drawing.
    EXPECT_TRUE(html.contains("<input type=\"hidden\" name=\"txt\" value=\"" + designAsText(doc.design) + "\">\r\n"));
    EXPECT_TRUE(html.contains("<option value=\"kokutan\" selected>"));
}

TEST(CliOrder, RefusesWhatItCannotOrder)
{
    SealDocument doc;
    const QString design = squareDesign(doc);
    struct Case {
        const char *name;
        QStringList args;
        int code;
        const char *message;
    };
    // A missing argument gives 2. Failures that come up while the order is being made, such as an
    // unreadable file, an unknown material or a shop that can't be reached, give 1.
    const Case cases[] = {
        {"no material", {design}, 2, "--material is required"},
        {"no design", {QStringLiteral("--material"), QStringLiteral("aka")}, 2, "no design file given"},
        {"missing file", {QStringLiteral("/nonexistent.png"), QStringLiteral("--material"), QStringLiteral("aka")}, 1,
         "ファイルが見つかりません"},
        {"unknown material", {design, QStringLiteral("--material"), QStringLiteral("gold")}, 1, "gold"},
        {"bad shop", {design, QStringLiteral("--material"), QStringLiteral("aka"), QStringLiteral("--shop"),
                      QStringLiteral("ftp://x")}, 1, "hanko order:"},
        {"dead shop", {design, QStringLiteral("--material"), QStringLiteral("aka"), QStringLiteral("--shop"),
                       QStringLiteral("http://127.0.0.1:1")}, 1, "hanko order:"},
    };
    for (const Case &c : cases) {
        QByteArray err;
        // One failing row doesn't stop the rest, and its name is printed with the failure.
        EXPECT_EQ(test::runHanko(QStringList{QStringLiteral("order")} + c.args, nullptr, &err), c.code) << c.name;
        EXPECT_TRUE(err.contains(c.message)) << c.name << ": " << err.toStdString();
    }
    // Nothing was ordered by any of them.
    EXPECT_FALSE(QDir(QDir(test::dataDir()).filePath(QStringLiteral("orders"))).exists()) ;
}

TEST(CliOrder, RefusesABlankSealUnlessAllowed)
{
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("13.5")); // the material and its frame, nothing drawn
    // Confirms the starting point: a material with its frame counts as empty. Otherwise the
    // refusal below would prove nothing.
    ASSERT_TRUE(designIsEmpty(doc.design));
    const QString design = QDir(test::dataDir()).filePath(QStringLiteral("blank.png"));
    writeImageAtomically(doc.design.bitmap, design);
    const QDir orders(QDir(test::dataDir()).filePath(QStringLiteral("orders")));

    QByteArray out, err;
    // The arguments are complete, so this is a refusal of the design with status 1, not a usage
    // error.
    EXPECT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("aka")},
                             &out, &err),
              1);
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("図案が空です"))) << err.toStdString();
    // The check has to come before anything is written or sent, so there is no order number, no
    // folder and no page.
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(orders.exists());
    EXPECT_FALSE(QFile::exists(orderPagePath()));

    // The same order goes through once the option says that a blank seal is meant.
    ASSERT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("aka"),
                              QStringLiteral("--allow-empty")},
                             &out, &err),
              0)
        << err.toStdString();
    EXPECT_FALSE(lineAfter(out, "order:").isEmpty()) << out.toStdString();

    // One design cell is a design.
    doc.design.strokes.at(150, 150) = 1;
    // The bitmap has not been rendered again, so the answer has to come from the strokes
    // themselves.
    EXPECT_FALSE(designIsEmpty(doc.design));
}

TEST(CliOrder, TheShopServerListsOrdersAsTheyArrive)
{
    SealDocument doc;
    const QString design = squareDesign(doc);
    const QString orders = QDir(test::dataDir()).filePath(QStringLiteral("shop-orders"));
    QProcess shop;
    // Port 0 lets the system pick a free port, so the test can't collide with another server. The
    // real port is known only from what the server prints.
    shop.start(QStringLiteral(HANKO_BINARY), {QStringLiteral("shop-server"), QStringLiteral("--port"),
                                              QStringLiteral("0"), QStringLiteral("--orders"), orders});
    ASSERT_TRUE(shop.waitForStarted());
    QByteArray console;
    // Waits up to 30 seconds, 300 times 100 ms, for the first full line. Output may come in
    // pieces, so it is gathered until a line break is in.
    for (int i = 0; i < 300 && !console.contains('\n'); ++i) {
        shop.waitForReadyRead(100);
        console += shop.readAllStandardOutput();
    }
    const qsizetype at = console.indexOf("http://127.0.0.1:");
    ASSERT_GE(at, 0) << console.toStdString();
    const QString base = QString::fromLatin1(console.mid(at).split(',').first().trimmed());

    QByteArray out, err;
    ASSERT_EQ(test::runHanko({QStringLiteral("order"), design, QStringLiteral("--material"), QStringLiteral("aka"),
                              QStringLiteral("--shop"), base},
                             &out, &err),
              0)
        << err.toStdString();
    const QString id = lineAfter(out, "order:");
    ASSERT_FALSE(id.isEmpty()) << out.toStdString();
    const QByteArray expected = "order " + id.toLatin1() + ": aka ka21, 460 x 460";
    // The server prints the order on its own time, so the client's exit doesn't mean the line is
    // there yet. The text is added to what came before, in case the line arrives in two parts.
    for (int i = 0; i < 300 && !console.contains(expected); ++i) {
        shop.waitForReadyRead(100);
        console += shop.readAllStandardOutput();
    }
    EXPECT_TRUE(console.contains(expected)) << console.toStdString();
    // The image has to be in the folder given with --orders, not in the default one used by the
    // embedded shop.
    EXPECT_TRUE(QFile::exists(QDir(orders).filePath(id + QStringLiteral(".png"))));
    // Asks the server to end and gives it 10 seconds, which also checks that it obeys the request.
    shop.terminate();
    EXPECT_TRUE(shop.waitForFinished(10000));
}
