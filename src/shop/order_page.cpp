/*
 * Builds a seal design's order in two forms: an HTML page holding a form, and a list of fields
 * encoded for a direct POST. fetchOrderPage asks the shop for its form part by size and material,
 * turns the design into letters and wraps both into the page. orderFields instead reads the
 * controls out of that same form part with a small tag scanner and adds the design fields itself.
 * Text bound for the shop is converted to Shift_JIS, and lines in the page end in CR LF.
 */
#include "shop/order_page.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include "base/hanko_error.h"
#include "base/output_file.h"
#include "shop/offer_list.h"
#include "shop/shop_catalogue.h"
#include "shop/shop_request.h"
#include "base/data_folder.h"

namespace hanko {

QByteArray designAsText(const SealDesign &design)
{
    const int side = design.side();
    QByteArray text;
    // Every row takes side letters plus CR and LF: a side of 310 needs 310 * 312 = 96720 bytes.
    text.reserve(qsizetype(side) * (side + 2));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool ink = design.strokes.at(x, y);
            char letter;
            // The material test comes first, so a pixel outside the material gets "l" or "b" even
            // where the frame is set.
            if (!design.material.at(x, y))
                letter = ink ? 'l' : 'b';
            else if (design.frame.at(x, y))
                letter = ink ? 'y' : 'r';
            else
                letter = ink ? 'g' : 'k';
            text.append(letter);
        }
        text.append("\r\n");
    }
    return text;
}

QByteArray orderPage(const QString &httpsBase, const QString &formPart, int width, int height,
                     const QByteArray &designText)
{
    // "\r\n" must be the first alternative, otherwise a CR LF would split twice and add a blank
    // line. A final line break leaves one empty last entry, which is dropped.
    QStringList formLines = formPart.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!formLines.isEmpty() && formLines.last().isEmpty())
        formLines.removeLast();
    QByteArray page;
    auto line = [&page](const QString &text) { page += toShiftJis(text) + "\r\n"; };
    line(QStringLiteral("<HTML>"));
    line(QStringLiteral("<head>"));
    line(QStringLiteral("<meta charset=\"sjis\">"));
    line(QStringLiteral("<title>版下データの転送</title>"));
    line(QStringLiteral("</head>"));
    line(QStringLiteral("<BODY>"));
    line(QStringLiteral("<H2>版下データの転送</H2>"));
    line(QStringLiteral("<P>作成したオリジナルの印影の印鑑を注文するためにデータを転送します。<BR>"));
    line(QStringLiteral("印材を選び、料金を確認して「データ送信」を押してください。</P>"));
    // The form's fields follow in the order orderFields uses: the shop's own, then machine, width,
    // height and txt.
    line(QStringLiteral("<form method=\"post\" action=\"") + httpsBase + QStringLiteral("/upload/strtoimg2.php\">"));
    for (const QString &l : formLines)
        line(l);
    line(QStringLiteral("<input name=\"machine\" type=\"hidden\" value=\"windows\">"));
    line(QStringLiteral("<input type=\"hidden\" name=\"width\" value=\"%1\">").arg(width));
    line(QStringLiteral("<input type=\"hidden\" name=\"height\" value=\"%1\">").arg(height));
    // The design text is plain ASCII letters and line breaks.
    page += "<input type=\"hidden\" name=\"txt\" value=\"" + designText + "\">\r\n";
    line(QStringLiteral("<input type=\"submit\" value=\"データ送信\">"));
    line(QStringLiteral("</form>"));
    line(QStringLiteral("</BODY>"));
    line(QStringLiteral("</HTML>"));
    return page;
}

// Looks at the strokes alone; a design with just a frame or material still counts as empty.
bool designIsEmpty(const SealDesign &design)
{
    const int side = design.side();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            if (design.strokes.at(x, y))
                return false;
    return true;
}

QString orderPagePath() { return QDir(dataDir()).filePath(QStringLiteral("test.html")); }

void writeOrderPage(const QByteArray &page, const QString &path)
{
    // The result of mkpath is not checked here; a folder that could not be made shows up as a
    // failed write, which throws.
    if (!OutputFile::isWrittenInPlace(path))
        QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (!writeOutputBytes(path, page, &why))
        throw HankoError(QStringLiteral("注文ページを書き込めません: %1（%2）").arg(QDir::toNativeSeparators(path), why));
}

OrderPage fetchOrderPage(const SealDesign &design, const QString &httpsBase, const QString &sozai)
{
    OrderPage p;
    p.width = design.bitmap.width();
    p.height = design.bitmap.height();
    p.sizeCode = orderSizeCode(p.width, design.isSquare());
    // The size code has to be set before this request, since it selects the form the shop returns.
    p.formPart = answerText(shopGet(orderFormUrl(httpsBase, p.sizeCode, sozai)));
    p.designText = designAsText(design);
    p.html = orderPage(httpsBase, p.formPart, p.width, p.height, p.designText);
    return p;
}

namespace {

// Works in a single pass, so decoded text is not decoded again: "&amp;lt;" becomes "&lt;", not
// "<". Unknown entities are copied as they stand, and names are case-sensitive.
QString decodeEntities(const QString &s)
{
    if (!s.contains(QLatin1Char('&')))
        return s;
    static const QHash<QString, QString> named = {{QStringLiteral("amp"), QStringLiteral("&")},
                                                  {QStringLiteral("lt"), QStringLiteral("<")},
                                                  {QStringLiteral("gt"), QStringLiteral(">")},
                                                  {QStringLiteral("quot"), QStringLiteral("\"")},
                                                  {QStringLiteral("apos"), QStringLiteral("'")},
                                                  {QStringLiteral("nbsp"), QString(QChar(0xA0))}};
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype semi = s.at(i) == QLatin1Char('&') ? s.indexOf(QLatin1Char(';'), i) : -1;
        // Excludes "&;" and allows at most nine characters between "&" and ";", so a bare "&" does
        // not pair with a distant semicolon. "&#x10FFFF;" has eight and fits.
        if (semi > i + 1 && semi - i <= 10) {
            const QString entity = s.mid(i + 1, semi - i - 1);
            bool ok = false;
            uint code = 0;
            if (entity.startsWith(QLatin1String("#x")) || entity.startsWith(QLatin1String("#X")))
                code = entity.mid(2).toUInt(&ok, 16);
            else if (entity.startsWith(QLatin1Char('#')))
                code = entity.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and values past U+10FFFF are not characters; such an entity stays
            // in the text undecoded.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
                i = semi;
                continue;
            }
            if (named.contains(entity)) {
                out += named.value(entity);
                i = semi;
                continue;
            }
        }
        out += s.at(i);
    }
    return out;
}

struct Tag {
    QString name; // lower case, "/select" for a closing tag
    QHash<QString, QString> attrs;
    qsizetype end = 0; // just after ">"
};

bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                               c == QLatin1Char('\r') || c == QLatin1Char('\f'); }

// The tag opening at html[lt] == '<'; nullopt when it is not one (text, a comment).
std::optional<Tag> readTag(const QString &html, qsizetype lt)
{
    qsizetype i = lt + 1;
    const qsizetype n = html.size();
    Tag t;
    if (i < n && html.at(i) == QLatin1Char('/')) {
        t.name = QStringLiteral("/");
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && html.at(i).isLetterOrNumber())
        ++i;
    // No name after "<" or "</" means plain text, a comment or a doctype.
    if (i == nameStart)
        return std::nullopt;
    t.name += html.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        // "/" counts as a separator here, so "<br/>" ends normally. An unquoted value further down
        // keeps its slashes, as in value=a/b.
        while (i < n && (isSpace(html.at(i)) || html.at(i) == QLatin1Char('/')))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (html.at(i) == QLatin1Char('>')) {
            t.end = i + 1;
            return t;
        }
        const qsizetype a = i;
        while (i < n && !isSpace(html.at(i)) && html.at(i) != QLatin1Char('=') && html.at(i) != QLatin1Char('>') &&
               html.at(i) != QLatin1Char('/'))
            ++i;
        // A stray "=" gives an empty name. The branch below still consumes the sign, so the loop
        // moves on, and the empty name is not stored.
        const QString attr = html.mid(a, i - a).toLower();
        while (i < n && isSpace(html.at(i)))
            ++i;
        QString value;
        if (i < n && html.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < n && isSpace(html.at(i)))
                ++i;
            if (i < n && (html.at(i) == QLatin1Char('"') || html.at(i) == QLatin1Char('\''))) {
                const QChar quote = html.at(i);
                // The search for the closing quote passes over ">", so a quoted value may contain
                // one.
                const qsizetype close = html.indexOf(quote, i + 1);
                if (close < 0)
                    return std::nullopt;
                value = html.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype v = i;
                while (i < n && !isSpace(html.at(i)) && html.at(i) != QLatin1Char('>'))
                    ++i;
                value = html.mid(v, i - v);
            }
        }
        // The first of two equal attributes wins. One without a value is stored as an empty
        // string, which is why callers test "checked" or "disabled" with contains().
        if (!attr.isEmpty() && !t.attrs.contains(attr))
            t.attrs.insert(attr, decodeEntities(value));
    }
    return std::nullopt;
}

// Decoding comes first so that a no-break space from "&nbsp;" is collapsed like other white space.
QString collapsedText(const QString &s) { return decodeEntities(s).simplified(); }

} // namespace

// Lists the controls a browser would submit, in document order, with a select placed where it
// closes. Scanning jumps from "<" to "<" and carries just the currently open select as state.
QList<FormControl> formPartControls(const QString &html)
{
    constexpr int kMaxControls = 1000;
    QList<FormControl> controls;
    struct Select {
        QString name;
        QStringList values;
        int selected = -1;
        bool open = false, disabled = false;
    } select;
    // Does nothing unless a select is open, so it can be called at a closing tag, before a new
    // select and at the end of the text.
    auto closeSelect = [&] {
        if (!select.open)
            return;
        select.open = false;
        if (select.name.isEmpty() || select.disabled || select.values.isEmpty())
            return;
        // Without a marked option the first enabled one is sent, as in a drop-down list.
        const int pick = select.selected >= 0 ? select.selected : 0;
        controls.append({select.name, select.values.at(pick), select.values});
    };
    for (qsizetype lt = html.indexOf(QLatin1Char('<')); lt >= 0 && controls.size() < kMaxControls;
         lt = html.indexOf(QLatin1Char('<'), lt + 1)) {
        if (html.mid(lt, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), lt + 4);
            // An unterminated comment swallows the rest, so scanning stops.
            if (end < 0)
                break;
            lt = end;
            continue;
        }
        const auto tag = readTag(html, lt);
        // The search resumes just after this "<", so a stray one in the text hides no later tag.
        if (!tag)
            continue;
        const auto &a = tag->attrs;
        const QString name = a.value(QStringLiteral("name"));
        if (tag->name == QLatin1String("input")) {
            const QString type = a.value(QStringLiteral("type"), QStringLiteral("text")).toLower();
            // Buttons, file inputs and unchecked boxes send nothing, nor does a control that is
            // disabled or has no name.
            const bool skip = name.isEmpty() || a.contains(QStringLiteral("disabled")) ||
                              QStringList{QStringLiteral("submit"), QStringLiteral("button"), QStringLiteral("reset"),
                                          QStringLiteral("image"), QStringLiteral("file")}
                                  .contains(type) ||
                              ((type == QLatin1String("checkbox") || type == QLatin1String("radio")) &&
                               !a.contains(QStringLiteral("checked")));
            if (!skip) {
                QString value = a.value(QStringLiteral("value"));
                // A missing value attribute means "on" for a checked box, whereas an explicit
                // value="" stays empty.
                if (!a.contains(QStringLiteral("value")) && (type == QLatin1String("checkbox") || type == QLatin1String("radio")))
                    value = QStringLiteral("on");
                controls.append({name, value, {}});
            }
        } else if (tag->name == QLatin1String("select")) {
            closeSelect();
            select = {name, {}, -1, true, a.contains(QStringLiteral("disabled"))};
        } else if (tag->name == QLatin1String("/select")) {
            closeSelect();
        } else if (tag->name == QLatin1String("option") && select.open) {
            QString value = a.value(QStringLiteral("value"));
            if (!a.contains(QStringLiteral("value"))) {
                // The option's text runs to the next tag; a length of -1 takes everything to the
                // end.
                const qsizetype next = html.indexOf(QLatin1Char('<'), tag->end);
                value = collapsedText(html.mid(tag->end, next < 0 ? -1 : next - tag->end));
            }
            if (!a.contains(QStringLiteral("disabled"))) {
                if (a.contains(QStringLiteral("selected")))
                    select.selected = int(select.values.size());
                select.values.append(value);
            }
        } else if (tag->name == QLatin1String("textarea")) {
            // The content is cut out whole and lt then jumps to the closing tag, so markup inside
            // a textarea is not read as controls.
            const qsizetype close = html.indexOf(QLatin1String("</textarea"), tag->end, Qt::CaseInsensitive);
            QString text = decodeEntities(html.mid(tag->end, close < 0 ? -1 : close - tag->end));
            // One line break straight after the opening tag is not part of the value.
            if (text.startsWith(QLatin1Char('\n')))
                text.remove(0, 1);
            if (!name.isEmpty() && !a.contains(QStringLiteral("disabled")))
                controls.append({name, text, {}});
            if (close < 0)
                break;
            lt = close;
        }
    }
    // Covers a select whose closing tag never came.
    closeSelect();
    return controls;
}

// The fields for posting the order directly: the form's own values with the chosen material put
// in, then the design. Throws HankoError when the form's list does not contain that material.
QList<QPair<QString, QString>> orderFields(const OrderPage &page, const QString &sozai)
{
    QList<QPair<QString, QString>> fields;
    for (FormControl c : formPartControls(page.formPart)) {
        // Only a select has choices; a sozai field of another kind keeps the value the shop gave
        // it.
        if (c.name == QLatin1String("sozai") && !c.choices.isEmpty()) {
            if (!c.choices.contains(sozai))
                throw HankoError(QStringLiteral("印材「%1」はショップの注文フォームにありません（選べるのは %2）")
                                     .arg(sozai, c.choices.join(QStringLiteral(", "))));
            c.value = sozai;
        }
        fields.append({c.name, c.value});
    }
    fields.append({QStringLiteral("machine"), QStringLiteral("windows")});
    fields.append({QStringLiteral("width"), QString::number(page.width)});
    fields.append({QStringLiteral("height"), QString::number(page.height)});
    fields.append({QStringLiteral("txt"), QString::fromLatin1(page.designText)});
    return fields;
}

QByteArray encodeShiftJisForm(const QList<QPair<QString, QString>> &fields)
{
    auto encode = [](const QString &s) {
        // Spaces are left alone at first and turned into "+" afterwards, while a real "+" is
        // already "%2B" by then: "a b+c" becomes "a+b%2Bc". "*" stays as it is and "~" is escaped.
        // Encoding works on the Shift_JIS bytes, so a line break becomes "%0D%0A".
        QByteArray bytes = toShiftJis(s).toPercentEncoding(QByteArrayLiteral(" *"), QByteArrayLiteral("~"));
        bytes.replace(' ', '+');
        return bytes;
    };
    QByteArray body;
    for (const auto &f : fields) {
        if (!body.isEmpty())
            body += '&';
        body += encode(f.first) + '=' + encode(f.second);
    }
    return body;
}

QString pageTitle(const QString &html)
{
    // The lazy group stops at the first closing tag, and the dot also matches line breaks, so a
    // title spread over lines is found and then collapsed to one.
    static const QRegularExpression re(QStringLiteral("<title[^>]*>(.*?)</title"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(html);
    return m.hasMatch() ? collapsedText(m.captured(1)) : QString();
}

} // namespace hanko
