#pragma once
#include <QObject>
#include <memory>

#include "base/worker_thread.h"
#include "machine/seal_check.h"

namespace hanko {

// The seal check on a worker thread, so the editor stays usable while the cut
// is simulated.
class SealCheckJob : public QObject {
    Q_OBJECT
public:
    explicit SealCheckJob(QObject *parent = nullptr);
    ~SealCheckJob() override; // waits for a running check

    // Checks copies of what it is given. False, and nothing started, while one runs.
    bool start(const SealDesign &design, const NcSettings &s, const SealCheckOptions &options);
    bool running() const { return worker_.busy(); }

signals:
    void finished(std::shared_ptr<const hanko::SealCheckResult> result);
    void failed(const QString &message);

private:
    void done();
    std::shared_ptr<SealCheckResult> result_;
    QString error_;
    // Last, so that it waits for the work before the members the work writes go.
    WorkerThread worker_;
};

} // namespace hanko
