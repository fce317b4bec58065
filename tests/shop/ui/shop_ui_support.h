#pragma once
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "shop/shop_server.h"
#include "shop/ui/shop_browser.h"
#include "test_support.h"
#include "workspace/workspace.h"

namespace hanko::test {

// The page's HTML as the browser holds it now.
inline QString pageHtml(ui::ShopBrowser *browser)
{
    QString text;
    bool done = false;
    browser->toHtml([&](const QString &h) {
        text = h;
        done = true;
    });
    waitFor([&] { return done; });
    return text;
}

// The browser's storage for the whole test program: the web engine writes
// there for a while after its last page is gone, so it must outlive each
// test's folder. Call after making the windows, which point it at the settings folder.
inline void keepBrowserStorageForTheRun()
{
    static QTemporaryDir dir;
    ui::ShopBrowser::setStoragePath(dir.path());
}

// A local shop on loopback and a workspace that uses it.
struct LocalShop {
    LocalShop()
    {
        server = std::make_unique<ShopServer>(ordersDir());
        server->listen(0);
        workspace = std::make_unique<Workspace>(ShopAddresses{server->baseUrl(), server->baseUrl()});
        workspace->loadStartupDesign();
    }
    QString ordersDir() const { return QDir(dataDir()).filePath(QStringLiteral("orders")); }

    std::unique_ptr<ShopServer> server;
    std::unique_ptr<Workspace> workspace;
};

} // namespace hanko::test
