/*
 * Handles what the material window offers and how a design's size is named towards the shop.
 * Offers come from a built-in list or from the shop's parsed answer, and the selection is matched
 * against them by size code. The same side length yields different spellings for the window, the
 * order form and the reader. The URL builders place such codes, encoded, behind the shop's HTTPS
 * base.
 */
#include "shop/offer_list.h"

#include "document/material_size.h"
#include "shop/shop_catalogue.h"
#include "sources/name_request.h"

namespace hanko {

const QList<MaterialOffer> &builtinOffers()
{
    static const QList<MaterialOffer> list = [] {
        QList<MaterialOffer> l;
        for (const QString &code : materialItems())
            l.append({code + QStringLiteral("mm"), QStringLiteral("aka"), code});
        return l;
    }();
    return list;
}

QList<MaterialOffer> parseOfferList(const QByteArray &answer)
{
    qsizetype end = answer.indexOf('\n');
    QByteArray line = end < 0 ? answer : answer.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = fromShiftJis(line);
    QList<MaterialOffer> offers;
    qsizetype start = 0;
    // The step expression also runs after a skipped record, so start moves past its comma either
    // way.
    for (qsizetype comma = text.indexOf(QLatin1Char(',')); comma >= 0 && offers.size() < kMaxOffers;
         start = comma + 1, comma = text.indexOf(QLatin1Char(','), start)) {
        const QString record = text.mid(start, comma - start);
        const qsizetype c1 = record.indexOf(QLatin1Char(':'));
        if (c1 < 2)
            continue; // no ":" leaves no display text; one character is too short
        const qsizetype c2 = record.indexOf(QLatin1Char(':'), c1 + 1);
        MaterialOffer o;
        o.display = record.left(c1);
        // Without a second ":" the rest is the material code and the size stays empty; any further
        // ":" remains part of the size.
        o.sozai = c2 < 0 ? record.mid(c1 + 1) : record.mid(c1 + 1, c2 - c1 - 1);
        o.size = c2 < 0 ? QString() : record.mid(c2 + 1);
        offers.append(o);
    }
    return offers;
}

// The millimetres of the size code, without the square prefix.
static QString sizeNumber(int side, bool square)
{
    // Each later test that holds replaces the code, so the tests must stay in ascending order. A
    // side of 310 passes 250 and 280 but not 310 and ends at "13.5", which agrees with (310 - 40)
    // / 20.
    QString code = QStringLiteral("10.5");
    if (side > 250)
        code = QStringLiteral("12");
    if (side > 280)
        code = QStringLiteral("13.5");
    if (side > 310)
        code = QStringLiteral("15");
    if (side > 340)
        code = QStringLiteral("16.5");
    if (side > 370)
        code = QStringLiteral("18");
    if (square) {
        // The steps above stop at 10.5; a 9 mm square (220) is offered too.
        if (side <= 220)
            code = QStringLiteral("9");
        if (side > 430)
            code = QStringLiteral("21");
        if (side > 490)
            code = QStringLiteral("24");
    }
    return code;
}

QString offerSizeCode(int side, bool square)
{
    // A 10 mm round seal is an offer of its own; the order form has none.
    if (side == 240 && !square)
        return QStringLiteral("10");
    return (square ? QStringLiteral("角") : QString()) + sizeNumber(side, square);
}

// Unlike offerSizeCode, a round side of 240 falls through to "10.5" here.
QString orderSizeCode(int side, bool square)
{
    return (square ? QStringLiteral("ka") : QString()) + sizeNumber(side, square);
}

QString sizeLabel(int side, bool square)
{
    return (square ? QStringLiteral("角") : QString()) + QString::number((side - 40) / 20.0) + QStringLiteral("mm");
}

int offerOnActivation(const QList<MaterialOffer> &offers, int selected, const QString &designCode)
{
    if (offers.isEmpty())
        return -1;
    // An index left over from a longer list counts as no selection.
    if (selected >= offers.size())
        selected = -1;
    if (selected >= 0) {
        if (offers.at(selected).size == designCode)
            return selected;
        // Starting from the current index keeps the selection when this material lacks the size.
        // There is no break, so the last of several matches wins.
        int found = selected;
        for (int i = 0; i < offers.size(); ++i)
            if (offers.at(i).sozai == offers.at(selected).sozai && offers.at(i).size == designCode)
                found = i;
        return found;
    }
    for (int i = 0; i < offers.size(); ++i)
        if (offers.at(i).size == designCode)
            return i;
    // With nothing selected and no offer of this size, the first offer is taken.
    return 0;
}

std::optional<int> materialIndexOfSizeCode(const QString &code)
{
    const int i = materialItemIndex(code);
    return i >= 0 ? std::optional<int>(i) : std::nullopt;
}

QByteArray offerListUrl(const QString &httpsBase) { return httpsBase.toUtf8() + "/upload/inzai2.php"; }

QByteArray descriptionUrl(const QString &httpsBase, const QString &sozai)
{
    return offerListUrl(httpsBase) + "?sozai=" + encodeQueryValue(sozai);
}

QByteArray orderFormUrl(const QString &httpsBase, const QString &sizeCode, const QString &sozai)
{
    QByteArray url = offerListUrl(httpsBase) + "?size=" + encodeQueryValue(sizeCode);
    // An empty material leaves the parameter out altogether instead of sending it blank.
    if (!sozai.isEmpty())
        url += "&sozai=" + encodeQueryValue(sozai);
    return url;
}

QByteArray orderUploadUrl(const QString &httpsBase) { return httpsBase.toUtf8() + "/upload/strtoimg2.php"; }
QByteArray cartUrl(const QString &httpsBase) { return httpsBase.toUtf8() + "/acart/setcook.cgi"; }

} // namespace hanko
