#pragma once
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "base/worker_thread.h"
#include "document/seal_document.h"
#include "machine/cut_simulation.h"

namespace hanko {

// A finished simulation with its three pictures.
struct CutSimulationResult {
    CutSimulation simulation;
    QImage relief, predicted, difference;
};

// The cut simulation on a worker thread, so a window never waits for it.
class CutSimulationJob : public QObject {
    Q_OBJECT
public:
    explicit CutSimulationJob(QObject *parent = nullptr);
    ~CutSimulationJob() override; // waits for a running simulation

    // Simulates program (without one: the program the design makes with s)
    // on copies of what it is given. False, and nothing started, while one runs.
    bool start(const SealDesign &design, const NcSettings &s, std::optional<QStringList> program = std::nullopt);
    bool running() const { return worker_.busy(); }

signals:
    void finished(std::shared_ptr<const CutSimulationResult> result);
    void failed(const QString &message);

private:
    void done();
    std::shared_ptr<CutSimulationResult> result_;
    QString error_;
    // Last, so that it waits for the work before the members the work writes go.
    WorkerThread worker_;
};

} // namespace hanko
