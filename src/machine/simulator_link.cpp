#include "machine/simulator_link.h"

#include <QMetaObject>

namespace hanko {

SimulatorLink::SimulatorLink(bool realTime, QObject *parent) : MachineLink(parent), sim_(realTime), realTime_(realTime)
{
    connect(&sim_, &GrblSimulator::reply, this, [this](const QByteArray &bytes) {
        if (open_)
            bytesArrived(bytes);
    }, Qt::QueuedConnection);
}

QString SimulatorLink::description() const
{
    return realTime_ ? QStringLiteral("シミュレータ（実時間）") : QStringLiteral("シミュレータ");
}

void SimulatorLink::open()
{
    QMetaObject::invokeMethod(this, [this] {
        if (open_)
            return;
        open_ = true;
        // The controller has been on for a while: its banner is already
        // waiting when the link reports itself open.
        sim_.powerOn();
        QMetaObject::invokeMethod(this, [this] {
            if (open_)
                emit opened();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

void SimulatorLink::close()
{
    if (!open_)
        return;
    emit closing();
    open_ = false;
    emit closed();
}

// The bytes are already on their way through the event loop.
bool SimulatorLink::waitWritten(int) { return true; }

void SimulatorLink::writeBytes(const QByteArray &bytes)
{
    if (!open_)
        return;
    QMetaObject::invokeMethod(&sim_, [this, bytes] { sim_.receive(bytes); }, Qt::QueuedConnection);
}

} // namespace hanko
