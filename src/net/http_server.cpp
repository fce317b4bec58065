#include "net/http_server.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace hanko {

namespace {

// What Qt may buffer for one socket between two reads; the request itself is
// bounded by the parser's limits.
constexpr qint64 kSocketReadBuffer = 64 * 1024;
// How long, and how much, a client that was answered early (refused, or a
// request over the limits) may go on sending before the server closes on it.
constexpr int kDrainMs = 3000;
constexpr qint64 kMaxDrainBytes = 4 * 1024 * 1024;

const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

HttpResponse textResponse(int status, const QString &text)
{
    return {status, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}};
}

QByteArray serializeResponse(const HttpResponse &r)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reason(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
        out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &h : r.headers)
        out += h.first + ": " + h.second + "\r\n";
    return out + "\r\n" + r.body;
}

HttpServer::HttpServer(HttpHandler &handler, QObject *parent)
    : QObject(parent), handler_(handler), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }
quint16 HttpServer::port() const { return server_->serverPort(); }
QString HttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
QString HttpServer::errorString() const { return server_->errorString(); }

// One accepted connection's state; a child of its socket, gone with it.
class HttpConnection : public QObject {
public:
    explicit HttpConnection(QTcpSocket *socket) : QObject(socket) {}
    QByteArray buffer;
    bool answered = false;
    QTimer idle, whole;
    QElapsedTimer quiet; // since the client last sent something
};

void HttpServer::accept()
{
    while (server_->hasPendingConnections()) {
        if (open_ >= kMaxConnections && !evictIdlest()) {
            // A flood: whoever cannot even be told so gracefully now waits in
            // the queue until a drained client has gone (see answerAndClose).
            if (draining_ >= kMaxDraining)
                return;
            refuse(server_->nextPendingConnection());
            continue;
        }
        QTcpSocket *s = server_->nextPendingConnection();
        ++open_;
        auto *c = new HttpConnection(s);
        live_.append(c);
        // Freed with the connection, or at once when it is evicted.
        connect(c, &QObject::destroyed, this, [this, c] {
            if (live_.removeOne(c))
                --open_;
            acceptWaiting();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        s->setReadBufferSize(kSocketReadBuffer);
        c->quiet.start();
        for (QTimer *t : {&c->idle, &c->whole}) {
            t->setSingleShot(true);
            connect(t, &QTimer::timeout, s, &QTcpSocket::abort);
        }
        c->idle.start(idleMs_);
        c->whole.start(requestMs_);
        connect(s, &QTcpSocket::readyRead, c, [this, s, c] {
            c->idle.start(idleMs_);
            c->quiet.start();
            readFrom(s, c);
        });
        // Once answered, the client only has to read: silence there counts too.
        connect(s, &QTcpSocket::bytesWritten, c, [this, c] { c->idle.start(idleMs_); });
        if (s->bytesAvailable() > 0)
            readFrom(s, c);
    }
}

void HttpServer::acceptWaiting()
{
    // Queued: a socket's own destruction is no place to start on the next one.
    if (server_->hasPendingConnections())
        QMetaObject::invokeMethod(this, &HttpServer::accept, Qt::QueuedConnection);
}

bool HttpServer::evictIdlest()
{
    HttpConnection *idlest = nullptr;
    for (HttpConnection *c : std::as_const(live_))
        if (!c->answered && (!idlest || c->quiet.elapsed() > idlest->quiet.elapsed()))
            idlest = c;
    if (!idlest || idlest->quiet.elapsed() < evictMs_)
        return false;
    live_.removeOne(idlest);
    --open_;
    // It is turned away as a newcomer would be: it reads a 503, not a bare close.
    idlest->answered = true;
    idlest->idle.stop();
    idlest->whole.stop();
    refuse(static_cast<QTcpSocket *>(idlest->parent()));
    return true;
}

void HttpServer::refuse(QTcpSocket *socket)
{
    HttpResponse r = textResponse(503, QStringLiteral("Service Unavailable: too many connections"));
    r.headers.append({QByteArray("Retry-After"), QByteArray("1")});
    socket->setReadBufferSize(kSocketReadBuffer);
    answerAndClose(socket, r, false);
}

void HttpServer::answerAndClose(QTcpSocket *socket, const HttpResponse &response, bool requestRead)
{
    // Closing with the client's bytes unread would reset the connection, and
    // a reset can destroy the answer before the client reads it: so the
    // server stops sending, reads on until the client closes or its request
    // has all come in, and only then (or after the drain time) closes.
    ++draining_;
    connect(socket, &QObject::destroyed, this, [this] {
        --draining_;
        acceptWaiting();
    });
    struct Drain {
        qint64 bytes = 0;
        QByteArray tail; // the end of what came, to see the head's blank line
        bool requestRead = false;
    };
    auto drain = std::make_shared<Drain>();
    drain->requestRead = requestRead;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // A request whose head has come in whole and that carries no body has
    // nothing more to send: the connection can close without a reset, and a
    // flood of clients that keep their end open does not hold the drain slots.
    auto closeIfDone = [socket, drain] {
        if (drain->requestRead && socket->bytesToWrite() == 0 && socket->bytesAvailable() == 0 &&
            socket->state() == QAbstractSocket::ConnectedState)
            socket->close();
    };
    // The drain time counts the client's silence: a client slowed down by a
    // busy machine still gets to send its request and read the answer.
    timer->start(kDrainMs);
    auto intake = [socket, drain] {
        const QByteArray got = socket->readAll();
        drain->bytes += got.size();
        if (drain->requestRead || got.isEmpty())
            return;
        drain->tail = (drain->tail + got).right(kMaxHttpHeadBytes + 4);
        const qsizetype end = drain->tail.indexOf("\r\n\r\n");
        const QByteArray head = drain->tail.left(end).toLower();
        drain->requestRead = end >= 0 && drain->tail.size() == end + 4 && !head.contains("\r\ncontent-length:") &&
                             !head.contains("\r\ntransfer-encoding:");
    };
    connect(socket, &QTcpSocket::readyRead, socket, [drain, timer, intake, closeIfDone] {
        intake();
        timer->start(drain->bytes > kMaxDrainBytes ? 0 : kDrainMs);
        closeIfDone();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater, Qt::UniqueConnection);
    auto shutDown = [socket, closeIfDone] {
        if (socket->bytesToWrite() > 0)
            return;
        closeIfDone();
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
#ifdef Q_OS_UNIX
        if (socket->socketDescriptor() >= 0 && ::shutdown(int(socket->socketDescriptor()), SHUT_WR) == 0)
            return;
#endif
        socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, shutDown);
    intake();
    socket->write(serializeResponse(response));
    socket->flush();
    shutDown();
}

void HttpServer::readFrom(QTcpSocket *socket, HttpConnection *c)
{
    if (c->answered)
        return; // answerAndClose drains it
    c->buffer += socket->readAll();
    const HttpParse p = parseHttpRequest(c->buffer);
    if (p.kind == HttpParse::Incomplete)
        return;
    c->answered = true;
    c->buffer = QByteArray();
    const HttpResponse r = p.kind == HttpParse::Bad
                               ? textResponse(p.status, QString::fromLatin1(reason(p.status)) +
                                                            QStringLiteral(": ") + p.reason)
                               : handler_.handle(p.request);
    // A parsed request was read to its end; a bad one may have more coming.
    answerAndClose(socket, r, p.kind != HttpParse::Bad);
}

} // namespace hanko
