#include <gtest/gtest.h>

#include <cmath>

#include "machine/job_progress.h"

using namespace hanko;

TEST(JobProgress, AResumedJobCountsTheWholeProgramAndItsPreamble)
{
    const struct {
        const char *name;
        JobTimes times;
        double share, remaining;
    } cases[] = {
        {"a job from the start", {0, 600, 0, 0, 1}, 0, 600},
        {"half done on time", {0, 600, 0, 300, 1}, 0.5, 300},
        {"half done at half speed", {0, 600, 0, 300, 2}, 0.5, 600},
        {"faster than planned is not promised", {0, 600, 0, 300, 0.5}, 0.5, 300},
        // Stopped at 34 %, homed, resumed: the share goes on from 34 %, the
        // time left is the rest and the way back to the resume point.
        {"resumed, at its start", {204, 396, 12, 0, 1}, 0.34, 408},
        {"resumed, the approach done", {204, 396, 0, 0, 1}, 0.34, 396},
        {"resumed, half the rest done", {204, 396, 0, 198, 1}, 0.67, 198},
        {"resumed, all done", {204, 396, 0, 396, 1}, 1, 0},
        {"no motion at all", {0, 0, 0, 0, 1}, 1, 0},
        {"a pace that is no number", {0, 600, 0, 300, NAN}, 0.5, 300},
    };
    for (const auto &c : cases) {
        const JobProgress p = jobProgress(c.times);
        EXPECT_NEAR(p.share, c.share, 1e-9) << c.name;
        EXPECT_NEAR(p.remaining, c.remaining, 1e-9) << c.name;
    }
    EXPECT_EQ(jobProgressText(jobProgress({204, 396, 12, 0, 1}), 3),
              QStringLiteral("34%完了　経過時間：0分3秒 残り時間：6分48秒"));
}

// Figures once seen within 10 s of a resume (5分14秒, 15分36秒,
// 18分11秒, 12分0秒, 7分57秒), each a second apart: shown, they move by the
// second passed and a few percent at most.
TEST(JobProgress, TheRemainingTimeMovesSteadilyWhileTheEstimateJumps)
{
    const double estimates[] = {314, 936, 1091, 720, 477, 310, 305};
    double shown = estimates[0];
    for (size_t i = 1; i < std::size(estimates); ++i) {
        const double next = steadyRemaining(shown, 1, estimates[i]);
        EXPECT_LE(std::fabs(next - shown), 1 + kRemainingRate * shown + 1e-9) << i;
        shown = next;
    }
    // Shown many times a second, it moves no faster: ten showings in a second
    // move it as far as one.
    double often = 314;
    for (int i = 0; i < 10; ++i)
        often = steadyRemaining(often, 0.1, 936);
    EXPECT_LE(often, 314 - 1 + 1.01 * kRemainingRate * 314 * 1.1);
    // An estimate that agrees with the clock is shown as it is.
    EXPECT_DOUBLE_EQ(steadyRemaining(300, 2, 298), 298);
    EXPECT_DOUBLE_EQ(steadyRemaining(300, 2, 300.5), 300.5);
    // Nothing left is said at once; the first estimate has nothing to follow.
    EXPECT_DOUBLE_EQ(steadyRemaining(300, 1, 0), 0);
    EXPECT_DOUBLE_EQ(steadyRemaining(-1, 0, 500), 500);
    // A machine truly slower than planned: the time shown gets there.
    double slow = 300, target = 600;
    int seconds = 0;
    for (; slow < target - 5 && seconds < 100; ++seconds)
        slow = steadyRemaining(slow, 1, target -= 1);
    EXPECT_LT(seconds, 100);
    // Held: no time passes, nothing moves.
    EXPECT_DOUBLE_EQ(steadyRemaining(300, 0, 900), 300);
}
