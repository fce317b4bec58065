#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include "net/http_request.h"
#include "shop/shop_catalogue.h"

class QTcpServer;
class QTcpSocket;

namespace hanko {

class ShopConnection;

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The local shop: answers the name image, offer list, order form, order and
// cart requests over plain HTTP, on 127.0.0.1 only. Orders are kept as files
// under the orders folder. Single-threaded: it runs in the caller's event loop,
// so no client may hold it: connections are limited in number, in silence and
// in total time, and each buffers no more than one request within the limits.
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

    static constexpr qsizetype kMaxHeaderBytes = kMaxHttpHeadBytes;
    static constexpr qsizetype kMaxBodyBytes = kMaxHttpBodyBytes;
    // Connections open at once. When all are taken, the one idle longest
    // without a complete request makes room if it has been idle for the
    // eviction time; otherwise the newcomer is answered 503 rather than
    // queued: a browser shows the answer instead of hanging, and a flood costs
    // nothing that lasts.
    static constexpr int kMaxConnections = 64;
    // Refused or answered clients whose bytes are still drained (so that they
    // read their answer rather than a reset) before the server closes on them.
    static constexpr int kMaxDraining = 256;

    // A client that sends nothing (or reads nothing of the answer) for the
    // idle time is dropped; no connection lives longer than the request time,
    // so a client trickling a byte at a time cannot hold one either. Both
    // apply to connections accepted after the call; 10 s and 30 s unless set.
    void setIdleTimeout(int ms) { idleMs_ = ms; }
    void setRequestTimeout(int ms) { requestMs_ = ms; }
    // How long a connection without a complete request must have been idle
    // before a newcomer may take its place (1 s unless set).
    void setEvictAfter(int ms) { evictMs_ = ms; }
    int idleTimeout() const { return idleMs_; }
    int requestTimeout() const { return requestMs_; }
    // Connections being served now (accepted, not yet closed).
    int openConnections() const { return open_; }

signals:
    // An order was stored (its answer carries the id in "X-Hanko-Order").
    void orderReceived(const hanko::StoredOrder &order);

private:
    void accept();
    void refuse(QTcpSocket *socket);
    // Drops the connection idle longest without a complete request, when it
    // has been idle long enough; true when a slot was set free.
    bool evictIdlest();
    // Writes the answer, ends the sending side once it is out, and keeps
    // reading (and discarding) until the client closes or the drain time ends.
    void answerAndClose(QTcpSocket *socket, const HttpResponse &response);
    void readFrom(QTcpSocket *socket, ShopConnection *connection);
    HttpResponse nameImage(const HttpRequest &r, bool square);
    HttpResponse inzai(const HttpRequest &r);
    HttpResponse order(const HttpRequest &r);
    HttpResponse cart(const HttpRequest &r);

    QString ordersDir_;
    QTcpServer *server_;
    int idleMs_ = 10000;
    int requestMs_ = 30000;
    int evictMs_ = 1000;
    int open_ = 0;
    int draining_ = 0;
    QList<ShopConnection *> live_; // connections holding a slot
};

// Writes a response as HTTP/1.1 bytes, the connection closing after it.
QByteArray serializeResponse(const HttpResponse &r);

} // namespace hanko
