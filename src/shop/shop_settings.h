#pragma once
#include <QString>
#include <optional>

namespace hanko {

class SettingsStore;

// The shop's two base addresses: name images go over plain HTTP, the offer
// list, order form and cart over HTTPS. Both without a trailing "/".
struct ShopAddresses {
    QString http;
    QString https;
    bool configured() const { return !http.isEmpty() && !https.isEmpty(); }
};

// A base address as the user wrote it: an http or https URL with a host and
// no query; the trailing "/" is dropped. nullopt when it is not one.
std::optional<QString> normalizeShopBase(const QString &text);

// What the user configured, the environment first (HANKO_SHOP_HTTP,
// HANKO_SHOP_HTTPS), then the settings (shop/http and shop/https).
// When only one is given the other is the same address under the other
// scheme. Empty when nothing is configured. Throws HankoError for an address
// that is not a URL.
ShopAddresses configuredShopAddresses(const SettingsStore &settings);

// One address for both (the CLI's --shop). Throws HankoError when invalid.
ShopAddresses shopAddressesFor(const QString &url);

} // namespace hanko
