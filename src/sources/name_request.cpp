/*
 * Turns a name request into the address of its seal image and supplies the choices and captions
 * for entering one. Typeface and direction are held as list positions; syotaiCode and mukiCode
 * give the short codes sent in the query, and typefaceOfCode and directionOfCode search those same
 * codes for the way back. nameImageUrl joins the parts, escaping the two name fields.
 */
#include "sources/name_request.h"

#include "base/hanko_error.h"
#include "document/material_size.h"

namespace hanko {

// The order must match the codes in syotaiCode, which are found by position: 古印 is 2 and gives
// "ko".
const QStringList &typefaceItems()
{
    static const QStringList items = {QStringLiteral("篆書"), QStringLiteral("印相"), QStringLiteral("古印"),
                                      QStringLiteral("隷書"), QStringLiteral("楷書"), QStringLiteral("行書")};
    return items;
}

const QStringList &directionItems()
{
    static const QStringList items = {QStringLiteral("上から下"), QStringLiteral("右から左"),
                                      QStringLiteral("左から右")};
    return items;
}

QString syotaiCode(int typeface)
{
    // An index outside 0 to 5 gives an empty string, which nameImageUrl would send as an empty
    // syotai value.
    static const char *codes[] = {"t", "i", "ko", "r", "ka", "g"};
    return typeface >= 0 && typeface < 6 ? QString::fromLatin1(codes[typeface]) : QString();
}

QString mukiCode(int direction)
{
    static const char *codes[] = {"tate", "migi", "hidari"};
    return direction >= 0 && direction < 3 ? QString::fromLatin1(codes[direction]) : QString();
}

int typefaceOfCode(const QString &syotai)
{
    // The match is exact, so "T" is not found and gives -1.
    for (int i = 0; i < 6; ++i)
        if (!syotai.isEmpty() && syotai == syotaiCode(i))
            return i;
    return -1;
}

int directionOfCode(const QString &muki)
{
    for (int i = 0; i < 3; ++i)
        if (!muki.isEmpty() && muki == mukiCode(i))
            return i;
    return -1;
}

QString sizeParameter(const QString &item)
{
    const auto m = materialFromItem(item);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(item));
    // With format 'g' a whole number carries no decimals: 13.5 mm is sent as 270.
    return QString::number(m->mm * 20, 'g', 15);
}

QByteArray encodeQueryValue(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // Unsigned, because bytes of 0x80 and above could be negative as plain char and would
        // index outside hex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.append(char(c));
        } else if (c == ' ') {
            // A space becomes "+", as in form data; a real plus sign is escaped below as %2B.
            out.append('+');
        } else {
            // Works byte by byte on the UTF-8: 山 is E5 B1 B1 and becomes %E5%B1%B1.
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

QByteArray nameImageUrl(const QString &httpBase, const NameRequest &r)
{
    const auto m = materialFromItem(r.sizeItem);
    if (!m)
        throw HankoError(QStringLiteral("印材サイズ「%1」は選べません").arg(r.sizeItem));
    QByteArray url = httpBase.toUtf8();
    // The path brings its own leading slash, so a base ending in one would give two.
    url += m->square ? "/syotaiimagekaku2.php?sei=" : "/syotaiimage2.php?sei=";
    url += encodeQueryValue(r.sei) + "&mei=" + encodeQueryValue(r.mei);
    url += "&muki=" + mukiCode(r.direction).toLatin1() + "&syotai=" + syotaiCode(r.typeface).toLatin1();
    url += "&size=" + sizeParameter(r.sizeItem).toLatin1();
    return url;
}

NameEntryLabels nameEntryLabels(int i)
{
    // Later tests override earlier ones, so their order matters. Up to 2 there is one field, 3 to
    // 6 two, 7 to 9 one, 10 to 12 two, and from 13 one for a company name.
    NameEntryLabels l{QStringLiteral("姓または名"), QStringLiteral("名"), false};
    if (i >= 3)
        l = {QStringLiteral("姓"), QStringLiteral("名"), true};
    if (i > 6) {
        l.label1 = QStringLiteral("姓");
        l.twoFields = false;
    }
    if (i > 9)
        l = {QStringLiteral("姓"), QStringLiteral("名"), true};
    if (i > 12) {
        l.label1 = QStringLiteral("会社名");
        l.twoFields = false;
    }
    return l;
}

} // namespace hanko
