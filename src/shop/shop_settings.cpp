/*
 * Reads the shop's base addresses from the environment, the settings or one given text and hands
 * them on in a single normal form. Both public readers pass their text through checked, which
 * separates three outcomes: blank text counts as not given, a bad address throws, and a good one
 * comes back normalized.
 */
#include "shop/shop_settings.h"

#include <QUrl>

#include "base/hanko_error.h"
#include "base/settings_store.h"

namespace hanko {

std::optional<QString> normalizeShopBase(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    // Encoding comes first, so the loop trims the text that is returned; a path of /a// ends as
    // /a.
    QString s = url.toString(QUrl::FullyEncoded);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

static QString otherScheme(const QString &base, const char *scheme)
{
    QUrl url(base);
    url.setScheme(QString::fromLatin1(scheme)); // an explicit port stays as the user gave it
    return url.toString(QUrl::FullyEncoded);
}

static QString checked(const QString &text, const QString &where)
{
    // The empty result tells configuredShopAddresses to try its next source; a malformed address
    // throws instead of falling back.
    if (text.trimmed().isEmpty())
        return {};
    const auto base = normalizeShopBase(text);
    if (!base)
        throw HankoError(QStringLiteral("ショップのアドレスが正しくありません（%1）: %2").arg(where, text));
    return *base;
}

ShopAddresses configuredShopAddresses(const SettingsStore &settings)
{
    ShopAddresses a;
    a.http = checked(qEnvironmentVariable("HANKO_SHOP_HTTP"), QStringLiteral("HANKO_SHOP_HTTP"));
    if (a.http.isEmpty())
        a.http = checked(settings.value(setting::shopHttp), QLatin1String(setting::shopHttp.name));
    a.https = checked(qEnvironmentVariable("HANKO_SHOP_HTTPS"), QStringLiteral("HANKO_SHOP_HTTPS"));
    if (a.https.isEmpty())
        a.https = checked(settings.value(setting::shopHttps), QLatin1String(setting::shopHttps.name));
    // At most one of these two steps takes effect: once http is filled from https, the second test
    // fails, and with both empty neither runs.
    if (a.http.isEmpty() && !a.https.isEmpty())
        a.http = otherScheme(a.https, "http");
    if (a.https.isEmpty() && !a.http.isEmpty())
        a.https = otherScheme(a.http, "https");
    return a;
}

ShopAddresses shopAddressesFor(const QString &url)
{
    const QString base = checked(url, QStringLiteral("--shop"));
    if (base.isEmpty())
        throw HankoError(QStringLiteral("ショップのアドレスが空です"));
    return {base, base};
}

} // namespace hanko
