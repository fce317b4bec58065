#pragma once
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "document/seal_document.h"
#include "machine/cut_simulation.h"

class QThread;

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
    bool running() const { return thread_ != nullptr; }

signals:
    void finished(std::shared_ptr<const CutSimulationResult> result);
    void failed(const QString &message);

private:
    void done();
    QThread *thread_ = nullptr;
    std::shared_ptr<CutSimulationResult> result_;
    QString error_;
};

} // namespace hanko
