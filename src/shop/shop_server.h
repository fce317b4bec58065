#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include "net/http_server.h"
#include "shop/shop_catalogue.h"

namespace hanko {

// The local shop: answers the name image, offer list, order form, order and
// cart requests over plain HTTP (an HttpServer's limits), on 127.0.0.1 only.
// Orders are kept as files under the orders folder.
class ShopServer : public QObject, public HttpHandler {
    Q_OBJECT
public:
    explicit ShopServer(const QString &ordersDir, QObject *parent = nullptr);

    // Port 0 takes a free one. False when the port cannot be had (errorString()).
    bool listen(quint16 port = 0) { return http_.listen(port); }
    quint16 port() const { return http_.port(); }
    QString baseUrl() const { return http_.baseUrl(); } // "http://127.0.0.1:PORT"
    QString errorString() const { return http_.errorString(); }
    QString ordersDir() const { return ordersDir_; }

    // The answer to one parsed request (the network half is separate so that
    // every path is reachable from a test as well as from a socket).
    HttpResponse handle(const HttpRequest &request) override;

    static constexpr qsizetype kMaxHeaderBytes = kMaxHttpHeadBytes;
    static constexpr qsizetype kMaxBodyBytes = kMaxHttpBodyBytes;
    static constexpr int kMaxConnections = HttpServer::kMaxConnections;
    static constexpr int kMaxDraining = HttpServer::kMaxDraining;

    // The server's limits on a connection; see HttpServer.
    void setIdleTimeout(int ms) { http_.setIdleTimeout(ms); }
    void setRequestTimeout(int ms) { http_.setRequestTimeout(ms); }
    void setEvictAfter(int ms) { http_.setEvictAfter(ms); }
    int idleTimeout() const { return http_.idleTimeout(); }
    int requestTimeout() const { return http_.requestTimeout(); }
    int openConnections() const { return http_.openConnections(); }

signals:
    // An order was stored (its answer carries the id in "X-Hanko-Order").
    void orderReceived(const hanko::StoredOrder &order);

private:
    HttpResponse nameImage(const HttpRequest &r, bool square);
    HttpResponse inzai(const HttpRequest &r);
    HttpResponse order(const HttpRequest &r);
    HttpResponse cart(const HttpRequest &r);

    QString ordersDir_;
    HttpServer http_;
};

} // namespace hanko
