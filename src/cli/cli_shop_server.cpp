#include <QCoreApplication>
#include <QDir>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "shop/shop_endpoint.h"
#include "shop/shop_server.h"

namespace hanko::cli {

static const char *const kUsage = "usage: hanko shop-server [--port N] [--orders DIR]\n"
                                  "Serves the shop's pages and name images on 127.0.0.1 (port N, default a free one)\n"
                                  "and keeps each order in DIR (default: orders in the program's folder).\n";

int runShopServer(const QStringList &args)
{
    int port = 0;
    QString orders = defaultOrdersDir();
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out() << kUsage;
            return 0;
        }
        if (a == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            port = args.at(++i).toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                err() << "hanko shop-server: --port takes a number from 0 to 65535\n";
                return 2;
            }
        } else if (a == QLatin1String("--orders") && i + 1 < args.size()) {
            orders = QDir(args.at(++i)).absolutePath();
        } else {
            err() << "hanko shop-server: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }
    ShopServer server(orders);
    if (!server.listen(static_cast<quint16>(port))) {
        err() << "hanko shop-server: cannot listen on 127.0.0.1:" << port << ": " << server.errorString() << '\n';
        return 1;
    }
    out() << "hanko shop-server: listening on " << server.baseUrl() << ", orders in " << orders << '\n';
    out().flush();
    QObject::connect(&server, &ShopServer::orderReceived, [](const StoredOrder &o) {
        out() << "order " << o.id << ": " << o.sozai << ' ' << o.size << ", " << o.width << " x " << o.height
              << ", " << o.price << " yen\n";
        out().flush();
    });
    return QCoreApplication::exec();
}

} // namespace hanko::cli
