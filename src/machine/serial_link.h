#pragma once
#include <QSerialPort>

#include "machine/machine_link.h"

namespace hanko {

// USB serial: 8N1, no flow control, at the given rate.
class SerialLink : public MachineLink {
    Q_OBJECT
public:
    SerialLink(const QString &portName, int baudRate, QObject *parent = nullptr);
    void open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool waitWritten(int ms) override;
    QString description() const override;

protected:
    void writeBytes(const QByteArray &bytes) override;

private:
    void onError(QSerialPort::SerialPortError error);
    QSerialPort port_;
    int baudRate_;
};

} // namespace hanko
