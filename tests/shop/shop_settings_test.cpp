/*
 * Checks how shop addresses are cleaned up, where they come from and when a local shop takes their
 * place. A base string is normalized or refused; the environment variables win over the settings
 * file, and an address missing for one scheme is derived from the other. The environment belongs
 * to the whole process, so the tests that touch it begin by unsetting both variables and clear
 * them again at the end.
 */
#include <gtest/gtest.h>

#include "base/hanko_error.h"
#include "shop/shop_endpoint.h"
#include "shop/shop_settings.h"
#include "test_support.h"
#include "base/settings_store.h"

#include <QSettings>

using namespace hanko;

namespace {
// Clears both variables when a test's scope ends, even early, so a value set in one test does not
// leak into the next. It does not put back what was set before.
struct EnvGuard {
    ~EnvGuard()
    {
        qunsetenv("HANKO_SHOP_HTTP");
        qunsetenv("HANKO_SHOP_HTTPS");
    }
};
} // namespace

TEST(ShopSettings, BaseAddresses)
{
    EXPECT_EQ(normalizeShopBase(QStringLiteral("http://shop.example/")), QStringLiteral("http://shop.example"));
    EXPECT_EQ(normalizeShopBase(QStringLiteral(" https://shop.example:8443/hanko// ")),
              QStringLiteral("https://shop.example:8443/hanko"));
    for (const char *bad : {"ftp://shop.example", "shop.example", "http://", "http://shop/?a=1", "http://u:p@shop",
                            "http://shop/#x", ""})
        EXPECT_FALSE(normalizeShopBase(QString::fromLatin1(bad)).has_value()) << bad;
    // On loopback the https address stays plain http, while shop.example in the next test has its
    // scheme switched to https.
    EXPECT_EQ(shopAddressesFor(QStringLiteral("http://127.0.0.1:8080/")).https, QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_THROW(shopAddressesFor(QStringLiteral("mailto:x")), HankoError);
}

TEST(ShopSettings, EnvironmentAndSchemes)
{
    EnvGuard guard;
    qunsetenv("HANKO_SHOP_HTTP");
    qunsetenv("HANKO_SHOP_HTTPS");
    EXPECT_FALSE(configuredShopAddresses(SettingsStore()).configured());

    qputenv("HANKO_SHOP_HTTP", "http://shop.example");
    ShopAddresses a = configuredShopAddresses(SettingsStore());
    EXPECT_EQ(a.http, QStringLiteral("http://shop.example"));
    EXPECT_EQ(a.https, QStringLiteral("https://shop.example"));

    qputenv("HANKO_SHOP_HTTPS", "https://secure.example/shop/");
    a = configuredShopAddresses(SettingsStore());
    EXPECT_EQ(a.http, QStringLiteral("http://shop.example"));
    EXPECT_EQ(a.https, QStringLiteral("https://secure.example/shop"));

    // With only the https variable left, http is derived from it and keeps the path /shop.
    qunsetenv("HANKO_SHOP_HTTP");
    EXPECT_EQ(configuredShopAddresses(SettingsStore()).http, QStringLiteral("http://secure.example/shop"));

    qputenv("HANKO_SHOP_HTTP", "not a url");
    EXPECT_THROW(configuredShopAddresses(SettingsStore()), HankoError);
    // Construction does not throw; the bad address surfaces when httpBase() is asked, and no local
    // server starts in its place.
    ShopEndpoint broken;
    EXPECT_THROW(broken.httpBase(), HankoError);
    EXPECT_FALSE(broken.usesLocalServer());
}

TEST(ShopSettings, NothingConfiguredStartsTheLocalShopOnLoopback)
{
    EnvGuard guard;
    qunsetenv("HANKO_SHOP_HTTP");
    qunsetenv("HANKO_SHOP_HTTPS");
    ShopEndpoint shop;
    EXPECT_FALSE(shop.usesLocalServer()); // only when first asked
    const QString base = shop.httpBase();
    EXPECT_TRUE(shop.usesLocalServer());
    EXPECT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << base.toStdString();
    EXPECT_EQ(shop.httpsBase(), base);
}

TEST(ShopSettings, SettingsFileUnderTheEnvironment)
{
    EnvGuard guard;
    qunsetenv("HANKO_SHOP_HTTP");
    qunsetenv("HANKO_SHOP_HTTPS");
    {
        // The inner scope destroys the writing store before another store reads the value.
        SettingsStore s;
        s.setValue(setting::shopHttp, QStringLiteral("http://file.example/"));
    }
    ShopAddresses a = configuredShopAddresses(SettingsStore());
    EXPECT_EQ(a.http, QStringLiteral("http://file.example"));
    EXPECT_EQ(a.https, QStringLiteral("https://file.example"));
    qputenv("HANKO_SHOP_HTTP", "http://env.example");
    EXPECT_EQ(configuredShopAddresses(SettingsStore()).http, QStringLiteral("http://env.example"));
}
