/*
 * Settles on first use which shop addresses this run talks to, and keeps that choice. Both getters
 * go through resolve(), which starts the built-in server only when no address is configured.
 */
#include "shop/shop_endpoint.h"

#include <QDir>

#include "base/hanko_error.h"
#include "shop/shop_server.h"
#include "base/data_folder.h"
#include "base/settings_store.h"

namespace hanko {

QString defaultOrdersDir() { return QDir(dataDir()).filePath(QStringLiteral("orders")); }

ShopEndpoint::ShopEndpoint() = default;

ShopEndpoint::ShopEndpoint(const ShopAddresses &addresses) : resolved_(addresses.configured()), addresses_(addresses)
{
}

// Defined here, where ShopServer is a complete type, as the unique_ptr needs to delete it.
ShopEndpoint::~ShopEndpoint() = default;

void ShopEndpoint::resolve()
{
    if (resolved_)
        return;
    ShopAddresses a = configuredShopAddresses(SettingsStore());
    if (!a.configured()) {
        // Stays local until it listens; a failed start leaves the endpoint unresolved, and the
        // next call tries again.
        auto server = std::make_unique<ShopServer>(defaultOrdersDir());
        if (!server->listen(0))
            throw HankoError(QStringLiteral("内蔵ショップを起動できません: %1").arg(server->errorString()));
        a.http = a.https = server->baseUrl();
        server_ = std::move(server);
    }
    addresses_ = a;
    resolved_ = true;
}

QString ShopEndpoint::httpBase()
{
    resolve();
    return addresses_.http;
}

QString ShopEndpoint::httpsBase()
{
    resolve();
    return addresses_.https;
}

} // namespace hanko
