#pragma once
#include "machine/grbl_simulator.h"
#include "machine/machine_link.h"

namespace hanko {

// The simulated engraver inside the program ("シミュレータ"). Bytes travel
// through the event loop both ways, as they would over a real port.
class SimulatorLink : public MachineLink {
    Q_OBJECT
public:
    explicit SimulatorLink(bool realTime, QObject *parent = nullptr);
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    bool waitWritten(int ms) override;
    QString description() const override;
    GrblSimulator &simulator() { return sim_; }

protected:
    void writeBytes(const QByteArray &bytes) override;

private:
    GrblSimulator sim_;
    bool open_ = false;
    bool realTime_;
};

} // namespace hanko
