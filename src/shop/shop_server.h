#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include "shop/shop_catalogue.h"

class QTcpServer;
class QTcpSocket;

namespace hanko {

struct HttpRequest {
    QByteArray method, path, query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The local shop: answers the name image, offer list, order form, order and
// cart requests over plain HTTP, on 127.0.0.1 only. Orders are kept as files
// under the orders folder. Single-threaded: it runs in the caller's event loop.
class ShopServer : public QObject {
    Q_OBJECT
public:
    explicit ShopServer(const QString &ordersDir, QObject *parent = nullptr);
    ~ShopServer() override;

    // Port 0 takes a free one. False when the port cannot be had (errorString()).
    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QString errorString() const;
    QString ordersDir() const { return ordersDir_; }

    // The answer to one parsed request (the network half is separate so that
    // every path is reachable from a test as well as from a socket).
    HttpResponse handle(const HttpRequest &request);

    static constexpr qsizetype kMaxHeaderBytes = 16 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

signals:
    // An order was stored (its answer carries the id in "X-Hanko-Order").
    void orderReceived(const hanko::StoredOrder &order);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    HttpResponse nameImage(const HttpRequest &r, bool square);
    HttpResponse inzai(const HttpRequest &r);
    HttpResponse order(const HttpRequest &r);
    HttpResponse cart(const HttpRequest &r);

    QString ordersDir_;
    QTcpServer *server_;
};

// Writes a response as HTTP/1.1 bytes, the connection closing after it.
QByteArray serializeResponse(const HttpResponse &r);

} // namespace hanko
