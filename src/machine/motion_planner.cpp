#include "machine/motion_planner.h"

#include <algorithm>
#include <cmath>

#include "machine/grbl_parser.h"

namespace hanko {

namespace {

// The least of an axis limit projected on a direction: the move may go no
// faster (or accelerate no harder) than lets every axis keep to its own.
double limitByAxis(const double limit[3], const double unit[3])
{
    double v = 1e38;
    for (int i = 0; i < 3; ++i)
        if (unit[i] != 0)
            v = std::min(v, std::fabs(limit[i] / unit[i]));
    return v;
}

// Straight moves within this of one another need no slowing down; exact
// reversals may even be taken at any speed (the controller's own thresholds).
constexpr double kCollinear = 0.999999;

} // namespace

std::optional<PlannerBlock> planMove(const double from[3], const double to[3], double feed, bool rapid,
                                     const PlannerBlock *previous, const ControllerSettings &s)
{
    PlannerBlock b;
    double delta[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // The controller moves whole steps: its position is the rounded target.
        const double a = double(std::llround(from[i] * s.stepsPerMm[i]));
        const double z = double(std::llround(to[i] * s.stepsPerMm[i]));
        any = any || a != z;
        delta[i] = (z - a) / s.stepsPerMm[i];
    }
    if (!any)
        return std::nullopt;
    b.mm = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    for (int i = 0; i < 3; ++i)
        b.unit[i] = delta[i] / b.mm;
    const double maxRate[3] = {s.maxRate[0] / 60, s.maxRate[1] / 60, s.maxRate[2] / 60};
    b.accel = limitByAxis(s.acceleration, b.unit);
    const double rapidRate = limitByAxis(maxRate, b.unit);
    b.nominal = rapid ? rapidRate : std::min(feed / 60, rapidRate);
    b.nominal = std::max(b.nominal, 1.0 / 60); // the controller's slowest feed
    if (!previous)
        return b; // from rest
    double junctionSqr;
    const double cosTheta = -(previous->unit[0] * b.unit[0] + previous->unit[1] * b.unit[1] +
                              previous->unit[2] * b.unit[2]);
    if (cosTheta > kCollinear) {
        junctionSqr = 0; // a reversal: stop
    } else if (cosTheta < -kCollinear) {
        junctionSqr = 1e38; // straight on
    } else {
        double junction[3];
        double norm = 0;
        for (int i = 0; i < 3; ++i) {
            junction[i] = b.unit[i] - previous->unit[i];
            norm += junction[i] * junction[i];
        }
        norm = std::sqrt(norm);
        for (double &v : junction)
            v /= norm;
        const double junctionAccel = limitByAxis(s.acceleration, junction);
        const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
        junctionSqr = std::max(0.0, junctionAccel * s.junctionDeviation * sinHalf / (1.0 - sinHalf));
    }
    b.maxEntrySqr = std::min({junctionSqr, b.nominal * b.nominal, previous->nominal * previous->nominal});
    return b;
}

double profileSeconds(double mm, double v0Sqr, double v1Sqr, double nominalSqr, double a)
{
    if (!(mm > 0))
        return 0;
    const double v0 = std::sqrt(v0Sqr), v1 = std::sqrt(v1Sqr);
    // Each ramp's time is its length over its mean speed.
    auto ramp = [](double d, double va, double vb) { return d > 0 && va + vb > 0 ? 2 * d / (va + vb) : 0.0; };
    const double half = 0.5 / a;
    // Where speeding up from v0 meets braking to v1, counted back from the
    // end of the move: the length of the braking ramp.
    const double intersect = 0.5 * (mm + half * (v0Sqr - v1Sqr));
    if (intersect <= 0) // accelerating all the way
        return ramp(mm, v0, std::sqrt(v0Sqr + 2 * a * mm));
    if (intersect >= mm) // braking all the way
        return ramp(mm, v0, std::sqrt(std::max(v1Sqr, v0Sqr - 2 * a * mm)));
    const double braking = half * (nominalSqr - v1Sqr);
    if (braking < intersect) { // trapezoid: reaches the nominal speed
        const double vn = std::sqrt(nominalSqr);
        const double accelerating = std::max(0.0, half * (nominalSqr - v0Sqr));
        const double cruising = std::max(0.0, mm - accelerating - braking);
        return ramp(accelerating, v0, vn) + cruising / vn + ramp(braking, vn, v1);
    }
    const double peak = std::sqrt(2 * a * intersect + v1Sqr); // triangle
    return ramp(mm - intersect, v0, peak) + ramp(intersect, peak, v1);
}

double headSeconds(const PlannerBlock *blocks, std::size_t n, double entrySqr, double &exitSqr)
{
    exitSqr = 0;
    if (n == 0)
        return 0;
    if (n > 1) {
        // Backward from the last block, which must be able to stop; then
        // forward from the speed the first one is entered at.
        const PlannerBlock &last = blocks[n - 1];
        double e = std::min(last.maxEntrySqr, 2 * last.accel * last.mm);
        for (std::size_t k = n - 2; k >= 1; --k)
            e = std::min(blocks[k].maxEntrySqr, e + 2 * blocks[k].accel * blocks[k].mm);
        exitSqr = std::min(e, entrySqr + 2 * blocks[0].accel * blocks[0].mm);
    }
    return profileSeconds(blocks[0].mm, entrySqr, exitSqr, blocks[0].nominal * blocks[0].nominal, blocks[0].accel);
}

std::vector<double> plannedEffectTimes(const std::vector<BlockEffect> &effects, const ControllerSettings &s)
{
    std::vector<double> times(effects.size(), 0.0);
    std::vector<PlannerBlock> run; // the moves since the controller last stood still
    std::vector<std::size_t> runLines;
    // The moves of a run enter the planner one by one, each planned with the
    // look-ahead the full planner gives it; the run ends at rest.
    auto play = [&] {
        double entry = 0;
        for (std::size_t j = 0; j < run.size(); ++j) {
            double exit = 0;
            const std::size_t n = std::min<std::size_t>(run.size() - j, kPlannerLookAhead);
            times[runLines[j]] += headSeconds(run.data() + j, n, entry, exit);
            entry = exit;
        }
        run.clear();
        runLines.clear();
    };
    for (std::size_t i = 0; i < effects.size(); ++i) {
        const BlockEffect &e = effects[i];
        // A block's own change (spindle, dwell) waits for the motion before
        // it; its moves come after.
        if (e.sync) {
            play();
            times[i] += e.dwellSeconds;
        }
        for (const BlockEffect::Move &m : e.moves) {
            if (auto b = planMove(m.from, m.to, m.feed, m.rapid, run.empty() ? nullptr : &run.back(), s)) {
                run.push_back(*b);
                runLines.push_back(i);
            }
        }
        // A program pause or end waits for its own motion too.
        if (e.flow)
            play();
    }
    play();
    return times;
}

std::vector<double> plannedLineTimes(const QStringList &lines, const ControllerSettings &s,
                                     const std::array<double, 3> &from)
{
    GrblParser start;
    start.setPosition(from.data());
    start.setLaserMode(s.laserMode);
    return plannedEffectTimes(programEffects(lines, start), s);
}

double plannedTotal(const QStringList &lines, const ControllerSettings &s, const std::array<double, 3> &from)
{
    double total = 0;
    for (double t : plannedLineTimes(lines, s, from))
        total += t;
    return total;
}

} // namespace hanko
