/*
 * Carries controller traffic over a TCP socket: arriving bytes go to bytesArrived(), and the
 * socket's signals become opened, closed and failed. wasOpen_ sorts the endings: closed is emitted
 * only after opened, and an error on an open connection is not reported as failed.
 */
#include "machine/tcp_link.h"

#include <QElapsedTimer>

namespace hanko {

TcpLink::TcpLink(const QString &host, quint16 port, QObject *parent) : MachineLink(parent), host_(host), port_(port)
{
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { bytesArrived(socket_.readAll()); });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        wasOpen_ = true;
        emit opened();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (wasOpen_) {
            wasOpen_ = false;
            emit closed();
        }
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (wasOpen_)
            return;
        const QString message = QStringLiteral("%1 に接続できません: %2").arg(description(), socket_.errorString());
        // Queued, so failed is not emitted from inside open() or the socket's error signal. The
        // text is built beforehand, while errorString() still describes this error.
        QMetaObject::invokeMethod(this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
    });
}

QString TcpLink::description() const { return QStringLiteral("%1:%2").arg(host_).arg(port_); }

void TcpLink::open() { socket_.connectToHost(host_, port_); }

void TcpLink::close()
{
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        return;
    emit closing();
    waitWritten(1000);
    socket_.disconnectFromHost();
}

bool TcpLink::waitWritten(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // ms limits the whole wait, not each pass: with 1000 given and 300 gone, the next wait gets
    // 700.
    while (isOpen() && socket_.bytesToWrite() > 0) {
        const int left = ms - int(clock.elapsed());
        if (left <= 0 || !socket_.waitForBytesWritten(left))
            return socket_.bytesToWrite() == 0;
    }
    return true;
}

void TcpLink::writeBytes(const QByteArray &bytes)
{
    if (isOpen())
        socket_.write(bytes);
}

} // namespace hanko
