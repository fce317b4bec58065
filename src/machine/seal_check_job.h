#pragma once
#include <QObject>
#include <memory>

#include "machine/seal_check.h"

class QThread;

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
    bool running() const { return thread_ != nullptr; }

signals:
    void finished(std::shared_ptr<const hanko::SealCheckResult> result);
    void failed(const QString &message);

private:
    void done();
    QThread *thread_ = nullptr;
    std::shared_ptr<SealCheckResult> result_;
    QString error_;
};

} // namespace hanko
