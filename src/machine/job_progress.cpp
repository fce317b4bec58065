/*
 * Works out how far a job is and how long it still takes, smooths that time between showings, and
 * formats both. Times are in seconds, and bad input ends in a plain fallback value, not an error.
 */
#include "machine/job_progress.h"

#include <algorithm>
#include <cmath>

#include "document/rounding.h"
#include "machine/line_interpreter.h"

namespace hanko {

JobProgress jobProgress(const JobTimes &t)
{
    JobProgress p;
    const double whole = t.beforeStart + t.rest;
    // Written as a negation so that NaN also lands here, with the default of all done.
    if (!(whole > 0) || !std::isfinite(whole))
        return p;
    p.share = std::clamp((t.beforeStart + std::clamp(t.done, 0.0, t.rest)) / whole, 0.0, 1.0);
    const double pace = std::isfinite(t.pace) && t.pace > 1 ? t.pace : 1;
    p.remaining = std::max(0.0, t.preambleLeft) + std::max(0.0, t.rest - t.done) * pace;
    if (!std::isfinite(p.remaining))
        p.remaining = 0;
    return p;
}

double steadyRemaining(double shown, double since, double estimate)
{
    if (!(estimate > 0) || !std::isfinite(estimate))
        return 0;
    if (!std::isfinite(shown) || shown < 0)
        return estimate;
    const double byClock = std::max(0.0, shown - std::max(0.0, since));
    // With 100 shown 2 seconds ago, the clock gives 98 and the step is 0.03 × 100 × 2 = 6, so an
    // estimate of 150 shows as 104.
    const double step = kRemainingRate * shown * std::max(0.0, since);
    return std::clamp(estimate, std::max(0.0, byClock - step), byClock + step);
}

QString jobProgressText(const JobProgress &p, double elapsed)
{
    return QString::number(static_cast<long long>(roundEven(std::clamp(p.share, 0.0, 1.0) * 100))) +
           QStringLiteral("%完了　経過時間：") + durationText(elapsed) + QStringLiteral(" 残り時間：") +
           durationText(p.remaining);
}

} // namespace hanko
