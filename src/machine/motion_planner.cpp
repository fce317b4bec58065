#include "machine/motion_planner.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>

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

// The program lines as the controller reads them: modal motion, distance mode,
// units, work offset, feed, spindle. Only what bears on the motion time.
class GrblLineModel {
public:
    struct Effect {
        bool sync = false;   // the controller waits until the planned motion is done
        double dwell = 0;    // then stands still this many seconds
        bool move = false;
        double from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
        double feed = 0; // mm/min
        bool rapid = false;
    };

    Effect step(const QString &line);

private:
    double pos_[3] = {0, 0, 0};    // where the planned motion ends (machine mm)
    double offset_[3] = {0, 0, 0}; // G92
    double feed_ = 0;
    double speed_ = 0;
    int motion_ = 0;
    bool absolute_ = true;
    bool inches_ = false;
    bool spindle_ = false;
};

GrblLineModel::Effect GrblLineModel::step(const QString &line)
{
    Effect e;
    // Blanks and comments go; letters count in either case.
    QByteArray block;
    block.reserve(line.size());
    int depth = 0;
    for (const QChar qc : line) {
        const char16_t c = qc.unicode();
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (depth == 0 && c == u';')
            break;
        else if (depth == 0 && c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            block.append(c < 128 ? char(c >= u'a' && c <= u'z' ? c - 32 : c) : '?');
    }
    if (block.isEmpty())
        return e;
    if (block.startsWith('$')) {
        e.sync = true; // system commands run with the machine at rest
        return e;
    }

    int motion = -1, distance = -1, units = -1, spindle = -1;
    bool g92 = false, dwell = false, sync = false, hasF = false, hasS = false;
    bool hasAxis[3] = {false, false, false};
    double axis[3] = {0, 0, 0}, f = 0, s = 0, p = 0;
    const char *c = block.constData();
    const char *end = c + block.size();
    while (c < end) {
        const char letter = *c++;
        const char *start = c;
        while (c < end && (*c == '.' || *c == '-' || *c == '+' || (*c >= '0' && *c <= '9')))
            ++c;
        const char *digits = start < c && *start == '+' ? start + 1 : start;
        double value = 0;
        const auto [ptr, ec] = std::from_chars(digits, c, value);
        if (ec != std::errc() || ptr != c || !std::isfinite(value))
            return {}; // the controller refuses the line: nothing happens
        const bool whole = value >= 0 && value <= 999 && value == std::floor(value);
        switch (letter) {
        case 'G':
            if (!whole)
                return {};
            switch (int(value)) {
            case 0:
            case 1:
                motion = int(value);
                break;
            case 4:
                dwell = true;
                break;
            case 20:
            case 21:
                units = int(value);
                break;
            case 90:
            case 91:
                distance = int(value);
                break;
            case 92:
                g92 = true;
                break;
            case 17:
            case 18:
            case 19:
            case 40:
            case 49:
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
            case 61:
            case 80:
            case 94:
                break;
            default:
                return {};
            }
            break;
        case 'M':
            if (!whole)
                return {};
            switch (int(value)) {
            case 3:
            case 4:
            case 5:
                spindle = int(value);
                break;
            case 2:
            case 30:
            case 8:
            case 9:
                sync = true;
                break;
            case 0:
            case 1:
                break;
            default:
                return {};
            }
            break;
        case 'X':
        case 'Y':
        case 'Z':
            if (hasAxis[letter - 'X'])
                return {};
            hasAxis[letter - 'X'] = true;
            axis[letter - 'X'] = value;
            break;
        case 'F':
            if (value < 0)
                return {};
            hasF = true;
            f = value;
            break;
        case 'S':
            if (value < 0)
                return {};
            hasS = true;
            s = value;
            break;
        case 'P':
            p = value;
            break;
        case 'N':
            break;
        default:
            return {};
        }
    }
    const bool anyAxis = hasAxis[0] || hasAxis[1] || hasAxis[2];
    const int mode = motion >= 0 ? motion : motion_;
    const bool moves = anyAxis && !g92;
    const double scale = (units >= 0 ? units == 20 : inches_) ? 25.4 : 1.0;
    if (g92 && !anyAxis)
        return {};
    if (moves && mode == 1 && (hasF ? f : feed_) <= 0)
        return {}; // a feed move without a feed is refused
    if (hasF)
        feed_ = f * scale;
    // A new spindle speed with the spindle running, and any spindle or
    // coolant command, waits for the motion before it.
    if (hasS && s != speed_ && spindle_)
        sync = true;
    if (hasS)
        speed_ = s;
    if (spindle >= 0) {
        sync = true;
        spindle_ = spindle != 5;
    }
    if (dwell) {
        sync = true;
        e.dwell = std::max(0.0, p);
    }
    e.sync = sync;
    if (units >= 0)
        inches_ = units == 20;
    if (distance >= 0)
        absolute_ = distance == 90;
    if (motion >= 0)
        motion_ = motion;
    if (g92) {
        for (int a = 0; a < 3; ++a)
            if (hasAxis[a])
                offset_[a] = pos_[a] - axis[a] * scale;
    } else if (moves) {
        e.move = true;
        e.rapid = mode == 0;
        e.feed = feed_;
        for (int a = 0; a < 3; ++a) {
            e.from[a] = pos_[a];
            e.to[a] = !hasAxis[a] ? pos_[a] : absolute_ ? axis[a] * scale + offset_[a] : pos_[a] + axis[a] * scale;
            pos_[a] = e.to[a];
        }
    }
    return e;
}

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

std::vector<double> plannedLineTimes(const QStringList &lines, const ControllerSettings &s)
{
    std::vector<double> times(std::size_t(lines.size()), 0.0);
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
    GrblLineModel model;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const GrblLineModel::Effect e = model.step(lines[i]);
        if (e.sync) {
            play();
            times[std::size_t(i)] += e.dwell;
        }
        if (!e.move)
            continue;
        if (auto b = planMove(e.from, e.to, e.feed, e.rapid, run.empty() ? nullptr : &run.back(), s)) {
            run.push_back(*b);
            runLines.push_back(std::size_t(i));
        }
    }
    play();
    return times;
}

double plannedTotal(const QStringList &lines, const ControllerSettings &s)
{
    double total = 0;
    for (double t : plannedLineTimes(lines, s))
        total += t;
    return total;
}

} // namespace hanko
