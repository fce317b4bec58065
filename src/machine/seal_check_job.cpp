/*
 * Runs the seal check on a worker thread and reports how it ended by signal. start() hands the
 * worker its own copies, and the work leaves either a result or an error text, which done() turns
 * into finished or failed.
 */
#include "machine/seal_check_job.h"

#include "base/hanko_error.h"

namespace hanko {

SealCheckJob::SealCheckJob(QObject *parent) : QObject(parent) {}

SealCheckJob::~SealCheckJob() = default;

bool SealCheckJob::start(const SealDesign &design, const NcSettings &s, const SealCheckOptions &options)
{
    if (worker_.busy())
        return false;
    // Cleared before each run because done() tells success from failure by result_ alone.
    result_.reset();
    error_.clear();
    // The worker owns deep copies; the results are read back only after it ended.
    SealDesign copy = design;
    copy.bitmap = design.bitmap.copy();
    return worker_.start(this, [this, copy = std::move(copy), s, options] {
        try {
            result_ = std::make_shared<SealCheckResult>(checkSeal(copy, s, options));
        } catch (const HankoError &e) {
            error_ = e.message();
        } catch (const std::bad_alloc &) {
            error_ = QStringLiteral("メモリが足りないため印影チェックができません。");
        }
    }, [this] { done(); });
}

void SealCheckJob::done()
{
    if (result_)
        emit finished(std::move(result_));
    else
        emit failed(error_);
}

} // namespace hanko
