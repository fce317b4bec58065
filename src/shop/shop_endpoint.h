#pragma once
#include <QString>
#include <memory>

#include "shop/shop_settings.h"

namespace hanko {

class ShopServer;

// The shop this run talks to: the configured one, or else the local shop
// server, started on a free loopback port the first time an address is asked for.
class ShopEndpoint {
public:
    // Reads the configuration when first asked (see configuredShopAddresses).
    ShopEndpoint();
    explicit ShopEndpoint(const ShopAddresses &addresses);
    ~ShopEndpoint();
    ShopEndpoint(const ShopEndpoint &) = delete;
    ShopEndpoint &operator=(const ShopEndpoint &) = delete;

    // Both throw HankoError when the configuration is broken or the local
    // server cannot start.
    QString httpBase();
    QString httpsBase();

    bool usesLocalServer() const { return server_ != nullptr; }

private:
    void resolve();
    bool resolved_ = false;
    ShopAddresses addresses_;
    std::unique_ptr<ShopServer> server_;
};

// The local shop server's orders folder: "orders" in the shared data folder.
QString defaultOrdersDir();

} // namespace hanko
