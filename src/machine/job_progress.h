#pragma once
#include <QString>

namespace hanko {

// A job's planned times (seconds), for its progress over the whole program,
// also when it went on from a line after a break.
struct JobTimes {
    double beforeStart = 0;  // the lines before the start line: cut before the break
    double rest = 0;         // the lines from the start line to the end
    double preambleLeft = 0; // the lines sent before the program's (homing, approach) still to run
    double done = 0;         // the motion of the rest done so far
    double pace = 1;         // seconds taken per planned second, when slower than planned
};

struct JobProgress {
    double share = 1;     // of the whole program, 0..1
    double remaining = 0; // seconds
};

// The share counts the lines before the start as done; the remaining time is
// what is left of the preamble and of the rest, the rest stretched by pace.
// A program without planned motion is all done.
JobProgress jobProgress(const JobTimes &t);

// How fast the remaining time may move towards a new estimate, beyond the
// time passed: a share of the time shown, per second of the job. It is shown
// on every reply and report, many times a second: a bound per showing would
// let it run away.
constexpr double kRemainingRate = 0.03;

// The remaining time to show next, given the one shown `since` seconds ago
// and a new estimate: the estimate, but never further than kRemainingRate ×
// since of what was shown from where the clock alone would have taken it.
// The pace read from a few seconds of motion is noisy; the time shown follows
// it without jumping. An estimate of nothing left is shown at once.
double steadyRemaining(double shown, double since, double estimate);

// "P%完了　経過時間：M分S秒 残り時間：M分S秒".
QString jobProgressText(const JobProgress &p, double elapsed);

} // namespace hanko
