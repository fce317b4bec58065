#pragma once
#include <QBluetoothSocket>
#include <QList>
#include <QTimer>

#include "machine/machine_link.h"

class QBluetoothDeviceDiscoveryAgent;
class QBluetoothLocalDevice;

namespace hanko {

// The Serial Port Profile service class the engraver's module offers.
inline constexpr const char *kSerialPortProfileUuid = "{00001101-0000-1000-8000-00805F9B34FB}";

// Classic Bluetooth RFCOMM to a paired module. The cheap modules cannot do
// authentication or encryption, so the socket asks for none.
class BluetoothLink : public MachineLink {
    Q_OBJECT
public:
    BluetoothLink(const QString &address, QObject *parent = nullptr);
    void open() override;
    void close() override;
    bool isOpen() const override { return socket_.state() == QBluetoothSocket::SocketState::ConnectedState; }
    bool waitWritten(int ms) override;
    QString description() const override { return address_; }
    static bool validAddress(const QString &address);

protected:
    void writeBytes(const QByteArray &bytes) override;

private:
    QBluetoothSocket socket_;
    QString address_;
    bool wasOpen_ = false;
};

struct PairedDevice {
    QString name;
    QString address;
};

// Lists the paired devices of the first adapter. Without an adapter (or
// without BlueZ) it finds nothing and says so in the log; it never throws.
class BluetoothDetector : public QObject {
    Q_OBJECT
public:
    explicit BluetoothDetector(QObject *parent = nullptr);
    ~BluetoothDetector() override;
    void start();
    bool running() const { return agent_ != nullptr; }

signals:
    void log(const QString &line);
    void finished(const QList<PairedDevice> &devices);

private:
    void finish();
    QBluetoothDeviceDiscoveryAgent *agent_ = nullptr;
    QBluetoothLocalDevice *local_ = nullptr;
    QList<PairedDevice> found_;
    QTimer limit_;
};

} // namespace hanko
