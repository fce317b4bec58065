/*
 * Declares the machine link that runs over one QTcpSocket; open() only starts connecting, and the
 * outcome arrives later as a signal.
 */
#pragma once
#include <QTcpSocket>

#include "machine/machine_link.h"

namespace hanko {

// A Wi-Fi serial bridge reached as HOST:PORT.
class TcpLink : public MachineLink {
    Q_OBJECT
public:
    TcpLink(const QString &host, quint16 port, QObject *parent = nullptr);
    void open() override;
    void close() override;
    bool isOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool waitWritten(int ms) override;
    QString description() const override;

protected:
    void writeBytes(const QByteArray &bytes) override;

private:
    QTcpSocket socket_;
    QString host_;
    quint16 port_;
    // True from the socket's connected signal until its disconnected signal, so closed is emitted
    // once per connection.
    bool wasOpen_ = false;
};

} // namespace hanko
