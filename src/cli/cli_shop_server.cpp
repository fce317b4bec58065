/*
 * Runs the local shop until the process is ended. The arguments give a port and a folder for
 * orders, the server starts listening, and its address is printed in the form that other commands
 * need. From then on the event loop does the work, and each order received is reported as one line
 * on standard output.
 */
#include <QCoreApplication>
#include <QDir>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "shop/shop_endpoint.h"
#include "shop/shop_server.h"

namespace hanko::cli {

namespace {
// Takes the stream as a parameter because help asked for goes to standard output and help after a
// mistake goes to the error stream.
void shopServerUsage(QTextStream &to)
{
    to << "usage: hanko shop-server [--port N] [--orders DIR]\n"
          "Runs the local shop on 127.0.0.1 (a free port unless --port) until Ctrl-C, keeping each\n"
          "order as ID.png and ID.txt in DIR (default: orders in the program's folder).\n"
          "It speaks plain HTTP only, so the program that uses it needs both addresses set to it,\n"
          "as printed at the start:\n"
          "  HANKO_SHOP_HTTP=http://127.0.0.1:PORT\n"
          "  HANKO_SHOP_HTTPS=http://127.0.0.1:PORT\n"
          "(or --shop http://127.0.0.1:PORT for hanko new and hanko order).\n";
}
} // namespace

int runShopServer(const QStringList &args)
{
    // Port 0 lets the system choose a free port, which is why the address printed later comes from
    // server.baseUrl() and not from this variable.
    int port = 0;
    QString orders = defaultOrdersDir();
    ArgumentParser parser;
    parser.callUnknownArguments()
        .value({QStringLiteral("--port")},
               [&](const QString &value) {
                   bool ok = false;
                   port = value.toInt(&ok);
                   // The upper limit is what makes the cast to quint16 below lossless: 65535 still
                   // fits, while 65536 would wrap to 0.
                   return ok && port >= 0 && port <= 65535 ? QString()
                                                            : QStringLiteral("--port takes a number from 0 to 65535");
               })
        .value({QStringLiteral("--orders")}, [&](const QString &value) {
            // Made absolute at once, so the folder printed at the start is a full path even if a
            // relative one was given.
            orders = QDir(value).absolutePath();
            return QString();
        });
    switch (parser.read(args)) {
    case ArgumentParser::Outcome::Help:
        shopServerUsage(out());
        return 0;
    case ArgumentParser::Outcome::Fault:
        err() << "hanko shop-server: " << parser.fault().message << '\n';
        // A bad value has a message that explains itself, so the usage is added only for the other
        // kinds of fault.
        if (parser.fault().kind != ArgumentFault::Kind::BadValue)
            shopServerUsage(err());
        return 2;
    case ArgumentParser::Outcome::Read:
        break;
    }
    ShopServer server(orders);
    if (!server.listen(static_cast<quint16>(port))) {
        err() << "hanko shop-server: cannot listen on 127.0.0.1:" << port << ": " << server.errorString() << '\n';
        return 1;
    }
    out() << "hanko shop-server: listening on " << server.baseUrl() << ", orders in " << orders << '\n';
    // Plain HTTP only: the HTTPS address derived from HANKO_SHOP_HTTP alone would not answer.
    out() << "To use it, set both:\n"
          << "  HANKO_SHOP_HTTP=" << server.baseUrl() << '\n'
          << "  HANKO_SHOP_HTTPS=" << server.baseUrl() << '\n';
    // The event loop below does not return in normal use, so without a flush the address could sit
    // in the buffer and a program reading through a pipe would wait for it.
    out().flush();
    QObject::connect(&server, &ShopServer::orderReceived, [](const StoredOrder &o) {
        out() << "order " << o.id << ": " << o.sozai << ' ' << o.size << ", " << o.width << " x " << o.height
              << ", " << o.price << " yen\n";
        // Flushed for each order for the same reason: the line is to appear when the order comes
        // in.
        out().flush();
    });
    return QCoreApplication::exec();
}

} // namespace hanko::cli
