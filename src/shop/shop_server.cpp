/*
 * Answers parsed requests for the local shop: it picks a handler by path, checks the input in full
 * and only then renders or stores anything. An order becomes two files sharing one id, a PNG of
 * the design and a text record of key=value lines. The cart keeps no list in memory; it reads the
 * records back and picks those carrying the browser's session cookie. The record's keys therefore
 * have to stay the same in order() and ordersOf(), and the cookie's form the same in newSession()
 * and sessionOf().
 */
#include "shop/shop_server.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>

#include "base/output_file.h"
#include "shop/form_fields.h"
#include "shop/name_image.h"
#include "shop/shop_catalogue.h"
#include "sources/name_request.h"

namespace hanko {

namespace {

const QByteArray kCookieName = "hanko_cart";

HttpResponse badRequest(const QString &why) { return textResponse(400, QStringLiteral("Bad Request: ") + why); }
HttpResponse methodNotAllowed(const QByteArray &allow)
{
    HttpResponse r = textResponse(405, QStringLiteral("Method Not Allowed"));
    // HTTP requires a 405 answer to name the methods that are accepted.
    r.headers.append({"Allow", allow});
    return r;
}

bool isDigits(const QByteArray &s, int maxLen)
{
    // Callers test this before toInt(). With digits only and at most 3 or 4 of them, the
    // conversion can neither overflow nor accept a sign or spaces, which toInt() alone would let
    // through.
    return !s.isEmpty() && s.size() <= maxLen && std::all_of(s.begin(), s.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString s = dec.decode(bytes);
    // Without this check, broken bytes would turn into replacement characters and be drawn as part
    // of the name.
    if (dec.hasError())
        return std::nullopt;
    return s;
}

// Fields that must each appear exactly once; nullopt names the offender.
QString duplicateOrUnknown(const FormFields &fields, const QList<QByteArray> &allowed)
{
    QList<QByteArray> seen;
    for (const auto &f : fields) {
        // An unknown name comes straight from the client, so it is cut to 40 bytes and
        // percent-encoded before being echoed. A repeated name has already matched the allowed
        // list and can be shown as it is.
        if (!allowed.contains(f.first))
            return QStringLiteral("unknown field ") + QString::fromLatin1(f.first.left(40).toPercentEncoding());
        if (seen.contains(f.first))
            return QStringLiteral("repeated field ") + QString::fromLatin1(f.first);
        seen.append(f.first);
    }
    // An empty string means no objection. Absent fields are not reported here; each handler
    // decides which ones it needs.
    return {};
}

QByteArray sessionOf(const HttpRequest &r)
{
    for (QByteArray part : r.headers.value("cookie").split(';')) {
        part = part.trimmed();
        if (!part.startsWith(kCookieName + '='))
            continue;
        const QByteArray v = part.mid(kCookieName.size() + 1);
        // Only the form newSession() produces counts: 32 lowercase hex digits. A cookie of the
        // right name with another value is passed over and the search goes on, so the browser ends
        // up with a new session if none fits.
        const bool hex = v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
        if (hex)
            return v;
    }
    return {};
}

QByteArray newSession()
{
    QByteArray raw(16, '\0');
    // Four 32-bit words fill the 16 bytes exactly, giving 32 hex digits. Changing the length here
    // means changing the check in sessionOf() too.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), 4);
    return raw.toHex();
}

// Ensures the browser has a cart session; returns it.
QByteArray session(const HttpRequest &r, HttpResponse &resp)
{
    QByteArray sid = sessionOf(r);
    if (sid.isEmpty()) {
        sid = newSession();
        // Max-Age is 30 days in seconds (30 × 86400). It is set only when the session is created,
        // so later visits do not extend it.
        resp.headers.append({"Set-Cookie", kCookieName + '=' + sid + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax"});
    }
    return sid;
}

// Opaque ARGB values matching the Format_ARGB32 image. The default stands for 'l' alone because
// designFromText() refuses other letters first.
uint32_t letterColour(char c)
{
    switch (c) {
    case 'k': return 0xFF000000u;
    case 'g': return 0xFF00FF00u;
    case 'r': return 0xFFFF0000u;
    case 'y': return 0xFFFFFF00u;
    case 'b': return 0xFF0000FFu;
    default: return 0xFF00FFFFu; // 'l'
    }
}

// The design text: exactly height lines of width letters, CR LF or LF
// between them, a final line break allowed.
std::optional<QImage> designFromText(const QByteArray &txt, int width, int height)
{
    // Splitting leaves an empty last piece after a final line break: "kg\r\nkr\r\n" gives "kg\r",
    // "kr\r" and "". Just one such piece is removed, so a further blank line still counts and
    // makes the height wrong.
    QList<QByteArray> lines = txt.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() != height)
        return std::nullopt;
    QImage img(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        QByteArray line = lines.at(y);
        // Cut before the length test, or each CR LF line would be one letter too long.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() != width)
            return std::nullopt;
        // Format_ARGB32 holds one 32-bit value per pixel, so a scan line can be written as an
        // array of width values.
        auto *row = reinterpret_cast<uint32_t *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const char c = line.at(x);
            if (!QByteArrayLiteral("kgrybl").contains(c))
                return std::nullopt;
            row[x] = letterColour(c);
        }
    }
    return img;
}

QList<StoredOrder> ordersOf(const QString &dir, const QByteArray &sid)
{
    QList<StoredOrder> out;
    // Record files are named after the order id, which begins with a UTC timestamp, so sorting by
    // name lists the oldest order first.
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QHash<QByteArray, QByteArray> kv;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            // Splits at the first '=' only, so a value may contain more of them. Lines with no '='
            // or nothing before it are skipped, which covers the empty piece after the last line
            // break.
            if (eq > 0)
                kv.insert(line.left(eq), line.mid(eq + 1).trimmed());
        }
        // All records are read on each call, and those of other sessions are dropped here.
        if (kv.value("session") != sid)
            continue;
        StoredOrder o;
        o.id = QString::fromLatin1(kv.value("order"));
        o.received = QString::fromLatin1(kv.value("received"));
        o.sozai = QString::fromLatin1(kv.value("sozai"));
        o.size = QString::fromLatin1(kv.value("size"));
        o.machine = QString::fromLatin1(kv.value("machine"));
        o.width = kv.value("width").toInt();
        o.height = kv.value("height").toInt();
        o.price = kv.value("price").toInt();
        out.append(o);
    }
    return out;
}

} // namespace

ShopServer::ShopServer(const QString &ordersDir, QObject *parent)
    : QObject(parent), ordersDir_(ordersDir), http_(*this, this)
{
}

HttpResponse ShopServer::handle(const HttpRequest &r)
{
    // Paths must match exactly, and each handler checks the method itself, so a wrong method on a
    // known path gives 405 and an unknown path 404.
    if (r.path == "/syotaiimage2.php")
        return nameImage(r, false);
    if (r.path == "/syotaiimagekaku2.php")
        return nameImage(r, true);
    if (r.path == "/upload/inzai2.php")
        return inzai(r);
    if (r.path == "/upload/strtoimg2.php")
        return order(r);
    if (r.path == "/acart/setcook.cgi")
        return cart(r);
    return textResponse(404, QStringLiteral("Not Found"));
}

HttpResponse ShopServer::nameImage(const HttpRequest &r, bool square)
{
    if (r.method != "GET")
        return methodNotAllowed("GET");
    const auto fields = parseFormFields(r.query);
    if (!fields)
        return badRequest(QStringLiteral("broken query encoding"));
    const QList<QByteArray> keys = {"sei", "mei", "muki", "syotai", "size"};
    if (const QString bad = duplicateOrUnknown(*fields, keys); !bad.isEmpty())
        return badRequest(bad);
    NameImageJob job;
    job.square = square;
    // A missing field is treated as empty. For sei that is refused further down, while mei may be
    // left out.
    const auto sei = strictUtf8(fieldValue(*fields, "sei").value_or(QByteArray()));
    const auto mei = strictUtf8(fieldValue(*fields, "mei").value_or(QByteArray()));
    if (!sei || !mei)
        return badRequest(QStringLiteral("names must be UTF-8"));
    const auto seiChars = nameCharacters(*sei), meiChars = nameCharacters(*mei);
    if (!seiChars || !meiChars)
        return badRequest(QStringLiteral("names hold control characters"));
    if (seiChars->isEmpty())
        return badRequest(QStringLiteral("sei is empty"));
    // The limit covers both parts together: 12 and 8 pass, 12 and 9 do not.
    if (seiChars->size() + meiChars->size() > 20)
        return badRequest(QStringLiteral("the name is too long"));
    job.sei = *seiChars;
    job.mei = *meiChars;
    const QString muki = QString::fromLatin1(fieldValue(*fields, "muki").value_or(QByteArray()));
    // Only checked here; the job carries the code itself, unlike the typeface, which is passed on
    // as the looked-up number.
    if (directionOfCode(muki) < 0)
        return badRequest(QStringLiteral("unknown muki"));
    job.muki = muki;
    const QString syotai = QString::fromLatin1(fieldValue(*fields, "syotai").value_or(QByteArray()));
    job.typeface = typefaceOfCode(syotai);
    if (job.typeface < 0)
        return badRequest(QStringLiteral("unknown syotai"));
    const QByteArray size = fieldValue(*fields, "size").value_or(QByteArray());
    // The image (size + 40) has to fit the 601-cell design planes.
    if (!isDigits(size, 4) || size.toInt() < 100 || size.toInt() > 561)
        return badRequest(QStringLiteral("size must be a whole number from 100 to 561"));
    job.size = size.toInt();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!renderNameImage(job).save(&buffer, "PNG"))
        return textResponse(500, QStringLiteral("the image could not be made"));
    return {200, "image/png", png, {}};
}

HttpResponse ShopServer::inzai(const HttpRequest &r)
{
    if (r.method != "GET")
        return methodNotAllowed("GET");
    const auto fields = parseFormFields(r.query);
    if (!fields)
        return badRequest(QStringLiteral("broken query encoding"));
    if (const QString bad = duplicateOrUnknown(*fields, {"size", "sozai"}); !bad.isEmpty())
        return badRequest(bad);
    const auto size = fieldValue(*fields, "size");
    const auto sozai = fieldValue(*fields, "sozai");
    const QString code = QString::fromUtf8(sozai.value_or(QByteArray()));
    // One address gives three answers. With a size it is the order form part, where sozai merely
    // preselects an option and an unknown code is no error. With sozai alone it is a description
    // page: an empty value shows all materials and an unknown code gives 404. With neither it is
    // the offer list.
    if (size) {
        const auto s = sizeFromOrderCode(QString::fromUtf8(*size));
        if (!s)
            return badRequest(QStringLiteral("unknown size"));
        return {200, "text/html; charset=Shift_JIS", orderFormPart(*s, code), {}};
    }
    if (sozai) {
        if (code.isEmpty())
            return {200, "text/html; charset=Shift_JIS", descriptionPage(nullptr), {}};
        const ShopMaterial *m = findMaterial(code);
        if (!m)
            return textResponse(404, QStringLiteral("no such material"));
        return {200, "text/html; charset=Shift_JIS", descriptionPage(m), {}};
    }
    return {200, "text/plain; charset=Shift_JIS", offerListText(), {}};
}

HttpResponse ShopServer::order(const HttpRequest &r)
{
    if (r.method != "POST")
        return methodNotAllowed("POST");
    const QByteArray type = r.headers.value("content-type").toLower();
    // Compares only the beginning, since a browser may append parameters such as a charset.
    if (!type.startsWith("application/x-www-form-urlencoded"))
        return badRequest(QStringLiteral("the order must be a form post"));
    const auto fields = parseFormFields(r.body);
    if (!fields)
        return badRequest(QStringLiteral("broken form encoding"));
    const QList<QByteArray> keys = {"machine", "width", "height", "txt", "sozai", "size"};
    if (const QString bad = duplicateOrUnknown(*fields, keys); !bad.isEmpty())
        return badRequest(bad);
    // All six fields have to be present from here on; the dereferences below rely on it without
    // testing again.
    for (const QByteArray &k : keys)
        if (!fieldValue(*fields, k))
            return badRequest(QStringLiteral("missing field ") + QString::fromLatin1(k));
    const QByteArray machine = *fieldValue(*fields, "machine");
    // The value becomes one line of the order record, so it is limited to 32 letters, digits, '-',
    // '_' and '.', which leaves no room for a line break that would start another key.
    const bool machineOk = !machine.isEmpty() && machine.size() <= 32 &&
                           std::all_of(machine.begin(), machine.end(), [](char c) {
                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                      c == '-' || c == '_' || c == '.';
                           });
    if (!machineOk)
        return badRequest(QStringLiteral("bad machine"));
    const QByteArray w = *fieldValue(*fields, "width"), h = *fieldValue(*fields, "height");
    // Three digits still allow 999, so the upper bound needs its own test: 601 passes and 602 is
    // refused.
    if (!isDigits(w, 3) || !isDigits(h, 3) || w.toInt() < 1 || h.toInt() < 1 || w.toInt() > 601 ||
        h.toInt() > 601)
        return badRequest(QStringLiteral("width and height must be whole numbers from 1 to 601"));
    const ShopMaterial *m = findMaterial(QString::fromLatin1(*fieldValue(*fields, "sozai")));
    if (!m)
        return badRequest(QStringLiteral("unknown sozai"));
    const auto size = sizeFromOrderCode(QString::fromLatin1(*fieldValue(*fields, "size")));
    if (!size)
        return badRequest(QStringLiteral("unknown size"));
    const auto design = designFromText(*fieldValue(*fields, "txt"), w.toInt(), h.toInt());
    if (!design)
        return badRequest(QStringLiteral("txt must be height lines of width letters from kgrybl"));

    // The session is created only after all checks, so a refused order sets no cookie.
    HttpResponse resp{200, "text/html; charset=Shift_JIS", {}, {}};
    const QByteArray sid = session(r, resp);
    StoredOrder o;
    // The id names both files and decides the cart's order. The random part keeps orders from the
    // same millisecond apart; it is padded to four hex digits, so 0x2f becomes "002f" and all ids
    // have equal length.
    o.id = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-') +
           QString::number(QRandomGenerator::system()->bounded(0x10000u), 16).rightJustified(4, QLatin1Char('0'));
    o.received = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    o.sozai = m->code;
    o.size = size->orderCode();
    o.machine = QString::fromLatin1(machine);
    o.width = w.toInt();
    o.height = h.toInt();
    // The price is computed here from material and size. The form cannot supply one, because a
    // price field would be refused as unknown.
    o.price = shopPrice(*m, *size);

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        design->save(&buffer, "PNG");
    }
    // ordersOf() reads these keys back by name. The session line ties the order to the cart of the
    // browser that sent it.
    const QString fields_ = QStringLiteral("order=%1\nsession=%2\nreceived=%3\nmachine=%4\nsozai=%5\nsize=%6\n"
                                           "width=%7\nheight=%8\nprice=%9\n")
                                .arg(o.id, QString::fromLatin1(sid), o.received, o.machine, o.sozai, o.size)
                                .arg(o.width)
                                .arg(o.height)
                                .arg(o.price);
    const QDir dir(ordersDir_);
    const QString pngPath = dir.filePath(o.id + QStringLiteral(".png"));
    // The record goes last: an order without it is not listed anywhere.
    if (!QDir().mkpath(ordersDir_) || !writeOutputBytes(pngPath, png, nullptr) ||
        !writeOutputBytes(dir.filePath(o.id + QStringLiteral(".txt")), fields_.toUtf8(), nullptr)) {
        // Removes the image when a step fails, so no picture stays behind without its record.
        // Removing a file that was never written does no harm.
        QFile::remove(pngPath);
        return textResponse(500, QStringLiteral("the order could not be stored"));
    }
    resp.body = confirmationPage(o);
    resp.headers.append({"X-Hanko-Order", o.id.toLatin1()});
    // Emitted only once both files are stored. Directly connected slots run before the answer is
    // returned, so a slow one delays the client.
    emit orderReceived(o);
    return resp;
}

HttpResponse ShopServer::cart(const HttpRequest &r)
{
    if (r.method != "GET")
        return methodNotAllowed("GET");
    HttpResponse resp{200, "text/html; charset=Shift_JIS", {}, {}};
    // A first-time visitor gets a new session here, which no record carries yet, so the page shows
    // an empty cart.
    const QByteArray sid = session(r, resp);
    resp.body = cartPage(ordersOf(ordersDir_, sid));
    return resp;
}

} // namespace hanko
