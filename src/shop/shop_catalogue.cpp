/*
 * Turns a fixed table of materials and two tables of sizes into the texts and Shift_JIS pages the
 * shop sends. A size has three spellings built on one number format, and order codes are read back
 * by comparing with those same spellings, so writing and parsing cannot drift apart. The offer
 * list, description page and order form compute their prices with shopPrice, while the
 * confirmation and cart show the price stored with the order. Pages are put together as QString
 * and encoded once, as the last step.
 */
#include "shop/shop_catalogue.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "document/rounding.h"

namespace hanko {

const QList<ShopMaterial> &shopMaterials()
{
    // Built on the first call and kept for the whole run, so pointers from findMaterial stay valid
    // and descriptionPage can compare addresses.
    static const QList<ShopMaterial> list = {
        {QStringLiteral("aka"), QStringLiteral("彩樺"),
         QStringLiteral("樺の積層材を樹脂で固めた赤い印材です。硬く、欠けにくく、手頃な価格です。"), 2000},
        {QStringLiteral("tsuge"), QStringLiteral("本柘"),
         QStringLiteral("きめが細かく粘りのある柘の木の印材です。朱肉のなじみがよく、昔から使われています。"), 3000},
        {QStringLiteral("kokutan"), QStringLiteral("黒檀"),
         QStringLiteral("重く硬い黒檀の印材です。落ち着いた黒色で、長く使えます。"), 4500},
    };
    return list;
}

const ShopMaterial *findMaterial(const QString &code)
{
    for (const ShopMaterial &m : shopMaterials())
        if (m.code == code)
            return &m;
    return nullptr;
}

// Format 'g' with four significant digits drops trailing zeros: 10.5 gives "10.5" and 12.0 gives
// "12". Order codes depend on this exact spelling.
static QString mmText(double mm) { return QString::number(mm, 'g', 4); }

QString ShopSize::orderCode() const { return (square ? QStringLiteral("ka") : QString()) + mmText(mm); }
QString ShopSize::offerCode() const { return (square ? QStringLiteral("角") : QString()) + mmText(mm); }
QString ShopSize::label() const { return offerCode() + QStringLiteral("mm"); }

static const QList<double> &roundSizes()
{
    static const QList<double> s = {10.5, 12, 13.5, 15, 16.5, 18};
    return s;
}
static const QList<double> &squareSizes()
{
    // Has 16.5 although offerListText leaves it out, so the order code "ka16.5" is still
    // recognised and priced.
    static const QList<double> s = {9, 10.5, 12, 13.5, 15, 16.5, 18, 21, 24};
    return s;
}

std::optional<ShopSize> sizeFromOrderCode(const QString &code)
{
    // Compares text instead of parsing a number, so only the exact spelling counts: "12" matches,
    // "12.0" and "012" do not. A square code needs its "ka" prefix, which keeps "12" and "ka12"
    // apart.
    for (double mm : roundSizes())
        if (code == mmText(mm))
            return ShopSize{mm, false};
    for (double mm : squareSizes())
        if (code == QStringLiteral("ka") + mmText(mm))
            return ShopSize{mm, true};
    return std::nullopt;
}

int shopPrice(const ShopMaterial &m, const ShopSize &s)
{
    // Each 1.5 mm above 9 mm adds 500, and a square seal 2000 more. For "aka" (base 2000), round
    // 13.5 is 3 steps, so 3500; square 21 is 8 steps, so 2000 + 4000 + 2000 = 8000. The division
    // is rounded to a whole step before it is multiplied.
    return m.basePrice + roundToInt((s.mm - 9) / 1.5) * 500 + (s.square ? 2000 : 0);
}

QByteArray toShiftJis(const QString &text)
{
    QStringEncoder enc("Shift_JIS");
    return enc.encode(text);
}

QString fromShiftJis(const QByteArray &bytes, bool *ok)
{
    QStringDecoder dec("Shift_JIS");
    const QString s = dec.decode(bytes);
    // The error state is known only after decoding. The decoded text is returned either way, so a
    // caller that cares about bad bytes has to pass ok.
    if (ok)
        *ok = !dec.hasError();
    return s;
}

QByteArray offerListText()
{
    // The offer covers the sizes of the material window's list (no square 16.5).
    QString line;
    for (const ShopMaterial &m : shopMaterials()) {
        QList<ShopSize> sizes;
        for (double mm : roundSizes())
            sizes.append({mm, false});
        for (double mm : squareSizes())
            if (mm != 16.5)
                sizes.append({mm, true});
        // One record reads "彩樺 10.5mm 2500円:aka:10.5,". Every record, the last included, ends with
        // a comma, and the whole list is one line.
        for (const ShopSize &s : sizes)
            line += QStringLiteral("%1 %2 %3円:%4:%5,")
                        .arg(m.name, s.label())
                        .arg(shopPrice(m, s))
                        .arg(m.code, s.offerCode());
    }
    return toShiftJis(line + QStringLiteral("\r\n"));
}

static QString page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\r\n<html lang=\"ja\">\r\n<head>\r\n<meta charset=\"Shift_JIS\">\r\n"
                          "<title>%1</title>\r\n</head>\r\n<body>\r\n<h2>%1</h2>\r\n%2</body>\r\n</html>\r\n")
        .arg(title, body);
}

QByteArray descriptionPage(const ShopMaterial *m)
{
    QString body;
    for (const ShopMaterial &x : shopMaterials()) {
        // Compares addresses, not codes: m has to point into shopMaterials(), as findMaterial's
        // result does. A copy of a material would match nothing and leave the page without a
        // description.
        if (m && m != &x)
            continue;
        body += QStringLiteral("<h3>%1</h3>\r\n<p>%2</p>\r\n<p>10.5mm %3円から</p>\r\n")
                    .arg(x.name, x.description)
                    .arg(shopPrice(x, {10.5, false}));
    }
    return toShiftJis(page(m ? m->name : QStringLiteral("印材のご案内"), body));
}

QByteArray orderFormPart(const ShopSize &size, const QString &selected)
{
    QString s = QStringLiteral("<p>印材（%1）：<select name=\"sozai\">\r\n").arg(size.label());
    for (const ShopMaterial &m : shopMaterials()) {
        // When selected matches no code, no option is marked, and a browser then falls back to the
        // first one.
        s += QStringLiteral("<option value=\"%1\"%2>%3 %4円</option>\r\n")
                 .arg(m.code, m.code == selected ? QStringLiteral(" selected") : QString(), m.name)
                 .arg(shopPrice(m, size));
    }
    s += QStringLiteral("</select>\r\n<input type=\"hidden\" name=\"size\" value=\"%1\">（税込・送料込）</p>\r\n")
             .arg(size.orderCode());
    return toShiftJis(s);
}

static QString orderRow(const StoredOrder &o)
{
    const ShopMaterial *m = findMaterial(o.sozai);
    const auto size = sizeFromOrderCode(o.size);
    // A stored code the catalogue does not know is shown as it stands, so an old order still gets
    // its row.
    return QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4 x %5</td><td>%6円</td></tr>\r\n")
        .arg(o.id, m ? m->name : o.sozai, size ? size->label() : o.size)
        .arg(o.width)
        .arg(o.height)
        .arg(o.price);
}

static const QString kTableHead = QStringLiteral(
    "<table border=\"1\">\r\n<tr><th>注文番号</th><th>印材</th><th>サイズ</th><th>版下</th><th>価格</th></tr>\r\n");

QByteArray confirmationPage(const StoredOrder &order)
{
    const QString body = QStringLiteral("<p>ご注文を受け付けました。</p>\r\n") + kTableHead + orderRow(order) +
                         QStringLiteral("</table>\r\n<p><a href=\"/acart/setcook.cgi\">ショッピングカートを見る</a></p>\r\n");
    return toShiftJis(page(QStringLiteral("ご注文の受付"), body));
}

QByteArray cartPage(const QList<StoredOrder> &orders)
{
    QString body;
    if (orders.isEmpty()) {
        body = QStringLiteral("<p>カートは空です。</p>\r\n");
    } else {
        int total = 0;
        body = kTableHead;
        for (const StoredOrder &o : orders) {
            body += orderRow(o);
            // Adds up the stored prices, so a later change to the catalogue does not alter the
            // total of earlier orders.
            total += o.price;
        }
        body += QStringLiteral("</table>\r\n<p>合計 %1円</p>\r\n").arg(total);
    }
    return toShiftJis(page(QStringLiteral("ショッピングカート"), body));
}

} // namespace hanko
