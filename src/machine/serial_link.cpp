#include "machine/serial_link.h"

#include <QElapsedTimer>
#include <QTimer>

namespace hanko {

SerialLink::SerialLink(const QString &portName, int baudRate, QObject *parent)
    : MachineLink(parent), baudRate_(baudRate)
{
    port_.setPortName(portName);
    connect(&port_, &QSerialPort::readyRead, this, [this] { bytesArrived(port_.readAll()); });
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::onError);
}

QString SerialLink::description() const
{
    return QStringLiteral("%1 %2").arg(port_.portName()).arg(baudRate_);
}

void SerialLink::open()
{
    port_.setBaudRate(baudRate_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString message = QStringLiteral("シリアルポート %1 を開けません: %2").arg(port_.portName(), port_.errorString());
        // Report after the caller has had a chance to connect its slots.
        QTimer::singleShot(0, this, [this, message] { emit failed(message); });
        return;
    }
    // What the controller printed before we opened (its banner, replies meant
    // for an earlier program) would be taken for answers to our first lines.
    port_.clear(QSerialPort::Input);
    QTimer::singleShot(0, this, [this] {
        if (port_.isOpen())
            emit opened();
    });
}

void SerialLink::close()
{
    if (!port_.isOpen())
        return;
    emit closing();
    waitWritten(1000);
    port_.close();
    emit closed();
}

bool SerialLink::waitWritten(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (port_.isOpen() && port_.bytesToWrite() > 0) {
        const int left = ms - int(clock.elapsed());
        if (left <= 0 || !port_.waitForBytesWritten(left))
            return port_.bytesToWrite() == 0;
    }
    return true;
}

void SerialLink::writeBytes(const QByteArray &bytes)
{
    if (port_.isOpen())
        port_.write(bytes);
}

void SerialLink::onError(QSerialPort::SerialPortError error)
{
    // A pulled cable or a vanished pseudo-terminal: the link is gone.
    if (error == QSerialPort::ResourceError && port_.isOpen()) {
        port_.close();
        emit closed();
    }
}

} // namespace hanko
