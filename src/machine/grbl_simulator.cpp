#include "machine/grbl_simulator.h"

#include <algorithm>
#include <cmath>

#include "machine/grbl_block.h"


namespace hanko {

namespace {

// GRBL 1.1's defaults, with homing enabled and the rates of a small engraver.
const char *const kDefaults[][2] = {
    {"0", "10"},      {"1", "25"},      {"2", "0"},        {"3", "0"},        {"4", "0"},
    {"5", "0"},       {"6", "0"},       {"10", "1"},       {"11", "0.010"},   {"12", "0.002"},
    {"13", "0"},      {"20", "0"},      {"21", "0"},       {"22", "1"},       {"23", "0"},
    {"24", "25.000"}, {"25", "500.000"}, {"26", "250"},    {"27", "1.000"},   {"30", "1000"},
    {"31", "0"},      {"32", "0"},      {"100", "250.000"}, {"101", "250.000"}, {"102", "250.000"},
    {"110", "1000.000"}, {"111", "1000.000"}, {"112", "500.000"}, {"120", "500.000"}, {"121", "500.000"},
    {"122", "500.000"}, {"130", "200.000"}, {"131", "200.000"}, {"132", "200.000"},
};

QByteArray num(double v) { return QByteArray::number(v, 'f', 3); }
} // namespace

GrblSimulator::GrblSimulator(bool realTime, QObject *parent) : QObject(parent), realTime_(realTime)
{
    for (const auto &kv : kDefaults)
        settings_.insert(QByteArray(kv[0]).toInt(), kv[1]);
    moveTimer_.setSingleShot(true);
    moveTimer_.setTimerType(Qt::PreciseTimer);
    clock_.start();
    connect(&moveTimer_, &QTimer::timeout, this, &GrblSimulator::moveDone);
}

void GrblSimulator::powerOn()
{
    alarm_ = settings_.value(22) == "1";
    emit reply("\r\nGrbl 1.1h ['$' for help]\r\n");
    if (alarm_)
        say("[MSG:'$H'|'$X' to unlock]");
}

void GrblSimulator::receive(const QByteArray &bytes)
{
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Like GRBL, these act the moment they arrive, wherever they stand,
        // and never reach the receive buffer.
        if (isGrblRealtimeByte(c)) {
            realtime(c);
            continue;
        }
        // Everything else goes through the receive buffer, which has room
        // for one byte less than its size.
        if (rxBytes() >= kRxBuffer - 1) {
            ++rxOverflows_;
            continue;
        }
        if (c == '\r' || c == '\n') {
            lines_.append(input_);
            input_.clear();
        } else {
            input_.append(ch);
        }
        rxPeak_ = qMax(rxPeak_, rxBytes());
    }
    pump();
}

void GrblSimulator::holdMotion()
{
    if (hold_)
        return;
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    hold_ = true;
    heldAtMs_ = holdDoneMs_ = now;
    moveTimer_.stop();
    if (moves_.isEmpty() || !moves_.first().block)
        return; // at rest: the hold is complete at once, as GRBL's is when idle
    // The tool brakes from its speed at the move's acceleration; at that
    // speed it would have covered the braking distance in half the time.
    const PlannerBlock &b = *moves_.first().block;
    const double brakeMs = b.accel > 0 ? b.nominal / b.accel * 1000 : 0;
    heldAtMs_ = std::min(now + brakeMs / 2, moveStartMs_ + moves_.first().seconds * 1000);
    holdDoneMs_ = now + brakeMs;
}

bool GrblSimulator::holdComplete() const { return hold_ && double(clock_.nsecsElapsed()) / 1e6 >= holdDoneMs_; }

void GrblSimulator::realtime(unsigned char c)
{
    auto adjust = [this](int &value, int by, int low, int high) {
        const int next = std::clamp(value + by, low, high);
        overridesChanged_ = overridesChanged_ || next != value;
        value = next;
    };
    switch (c) {
    case 0x18:
        softReset();
        return;
    case '?':
        // GRBL's homing loop runs no real-time commands: the report comes when the cycle ends.
        if (homing_)
            reportOwed_ = true;
        else
            say(statusReport());
        return;
    case '!':
        if (realTime_ && !homing_ && !alarm_)
            holdMotion();
        return;
    case '~':
        if (programPaused_) {
            programPaused_ = false;
            hold_ = false;
            say("ok"); // the "M0" line is answered when the program goes on
            pump();
        }
        if (hold_) {
            hold_ = false;
            door_ = false;
            moveStartMs_ += std::max(0.0, double(clock_.nsecsElapsed()) / 1e6 - heldAtMs_);
            scheduleMove();
        }
        door_ = false;
        return;
    case 0x84: // safety door: motion holds, and waits for "~" once the door is closed
        if (!homing_ && !alarm_) {
            door_ = true;
            holdMotion();
        }
        return;
    case 0x90:
        adjust(feedOverride_, 100 - feedOverride_, 10, 200);
        return;
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
        adjust(feedOverride_, c == 0x91 ? 10 : c == 0x92 ? -10 : c == 0x93 ? 1 : -1, 10, 200);
        return;
    case 0x95:
    case 0x96:
    case 0x97:
        adjust(rapidOverride_, (c == 0x95 ? 100 : c == 0x96 ? 50 : 25) - rapidOverride_, 25, 100);
        return;
    case 0x99:
        adjust(spindleOverride_, 100 - spindleOverride_, 10, 200);
        return;
    case 0x9A:
    case 0x9B:
    case 0x9C:
    case 0x9D:
        adjust(spindleOverride_, c == 0x9A ? 10 : c == 0x9B ? -10 : c == 0x9C ? 1 : -1, 10, 200);
        return;
    case 0xA0:
    case 0xA1:
        if (!alarm_)
            coolantToggled_ = !coolantToggled_;
        return;
    default:
        return; // any other byte of 0x80 and above is dropped
    }
}

double GrblSimulator::workOffset(int axis) const
{
    return parser_.coordinateOffset()[axis] + parser_.offset()[axis];
}

int GrblSimulator::rxBytes() const
{
    int n = int(input_.size());
    for (const QByteArray &line : lines_)
        n += int(line.size()) + 1;
    return n;
}

ControllerSettings GrblSimulator::timing() const
{
    QMap<int, QString> values;
    for (auto it = settings_.cbegin(); it != settings_.cend(); ++it)
        values.insert(it.key(), QString::fromLatin1(it.value()));
    return ControllerSettings::fromMap(values);
}

bool GrblSimulator::setSetting(int key, const QByteArray &value)
{
    if (!settings_.contains(key))
        return false;
    settings_[key] = value;
    return true;
}

void GrblSimulator::pump()
{
    while (!homing_ && !programPaused_ && !probeCycle_) {
        // Like GRBL, a line is taken out of the receive buffer before it runs:
        // one that waits for the planner no longer takes room there.
        if (!waiting_) {
            if (lines_.isEmpty())
                return;
            waiting_ = lines_.takeFirst();
        }
        if (!executeLine(*waiting_))
            return;
        waiting_.reset();
    }
}

bool GrblSimulator::executeLine(const QByteArray &raw)
{
    const GrblRead read = readGrblLine(raw);
    Status status;
    if (read.error)
        status = refused(*read.error);
    else if (read.block.kind == GrblBlock::Kind::Empty)
        status = {};
    else if (read.block.kind == GrblBlock::Kind::System)
        status = dollar(read.block.system);
    else if (alarm_)
        status = refused(GrblError::GcodeLocked);
    else
        status = gcode(read.block);
    if (status.kind == Status::Waiting)
        return false;
    if (status.kind == Status::Accepted) {
        ++executed_;
        if (!homing_ && !programPaused_ && !probeCycle_)
            say("ok");
    } else {
        say(grblErrorLine(status.error));
    }
    return true;
}

GrblSimulator::Status GrblSimulator::dollar(const QByteArray &block)
{
    const bool idle = moves_.isEmpty() && !hold_;
    const char command = block.size() > 1 ? block[1] : '\0';
    if (command == '\0') {
        say("[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]");
        return {};
    }
    if (command == '$' || command == 'G' || command == 'C' || command == 'X') {
        if (block.size() > 2)
            return refused(GrblError::InvalidStatement);
        if (command == '$') {
            if (!idle)
                return refused(GrblError::NotIdle);
            emit reply(settingsText());
        } else if (command == 'G') {
            say(parser_.modesReport());
        } else if (command == 'X') {
            if (alarm_)
                say("[MSG:Caution: Unlocked]");
            alarm_ = false;
        } else {
            return refused(GrblError::InvalidStatement); // no check mode here
        }
        return {};
    }
    if (!idle && !alarm_)
        return waiting(); // the rest runs with the machine at rest
    if (block == "$#") {
        say(parser_.offsetsReport());
        say(probeReport());
        return {};
    }
    if (command == '#')
        return refused(GrblError::InvalidStatement);
    if (command == 'H') {
        if (settings_.value(22) != "1")
            return refused(GrblError::HomingDisabled);
        if (block.size() > 2)
            return refused(GrblError::InvalidStatement);
        const double home[3] = {0, 0, 0};
        parser_.setPosition(home);
        if (realTime_) {
            homing_ = true; // "ok" comes when the cycle ends
            queueMove(kHomingSeconds, home);
        } else {
            for (int i = 0; i < 3; ++i)
                mpos_[i] = target_[i] = home[i];
            alarm_ = false;
        }
        return {};
    }
    if (block == "$I") {
        say("[VER:1.1h.20190830:]");
        say("[OPT:V,15,128]");
        return {};
    }
    // "$N=V": a setting.
    qsizetype i = 1;
    const std::optional<double> key = readGrblNumber(block, i);
    if (!key)
        return refused(GrblError::BadNumberFormat);
    if (i >= block.size() || block[i++] != '=')
        return refused(GrblError::InvalidStatement);
    const qsizetype valueStart = i;
    const std::optional<double> value = readGrblNumber(block, i);
    if (!value)
        return refused(GrblError::BadNumberFormat);
    if (i != block.size() || *key > 255 || !settings_.contains(int(*key)))
        return refused(GrblError::InvalidStatement);
    if (*value < 0)
        return refused(GrblError::NegativeValue);
    settings_[int(*key)] = block.mid(valueStart);
    return {};
}

GrblSimulator::Status GrblSimulator::gcode(const GrblBlock &block)
{
    // Tried on a copy: a block that must wait for the planner (or for the
    // motion to end) leaves the state as it was.
    GrblParser next = parser_;
    next.setLaserMode(laserMode());
    const GrblParser::Outcome o = next.execute(block);
    if (o.error)
        return refused(*o.error);
    const BlockEffect &e = o.effect;
    // Like GRBL, a probe cycle starts with the planned motion done.
    if (realTime_ && !moves_.isEmpty() && !e.moves.empty() && e.moves.front().probe)
        return waiting();
    if (realTime_ && !moves_.isEmpty()) {
        // GRBL switches the spindle, dwells and ends the program only once the
        // planned motion is done, and answers the line then.
        if (e.sync && !e.flow)
            return waiting();
        if (!e.moves.empty() && moves_.size() + e.moves.size() > std::size_t(kPlannerBlocks))
            return waiting();
    }
    if (e.flow && realTime_ && !moves_.isEmpty())
        return waiting();
    parser_ = next;
    for (const BlockEffect::Move &m : e.moves) {
        if (m.probe) {
            startProbe(m, parser_.motion());
            continue;
        }
        // A move joins the one before it in the planner; into an empty planner it starts from rest.
        const PlannerBlock *previous = nullptr;
        for (auto it = moves_.crbegin(); it != moves_.crend() && !previous; ++it) {
            if (it->block)
                previous = &*it->block;
            else if (it->seconds > 0)
                break;
        }
        std::optional<PlannerBlock> planned =
            realTime_ ? planMove(target_, m.to, m.feed, m.rapid, previous, timing()) : std::nullopt;
        if (laserMode())
            recordLaserMove(m);
        if (planned || !realTime_) {
            queueMove(0, m.to, planned);
            if (!moves_.isEmpty()) {
                moves_.last().power = m.power;
                moves_.last().dynamicPower = m.dynamicPower;
                moves_.last().programmedRate = m.feed / 60;
            }
        } else {
            // Less than a step: the planner drops it, the machine does not stir.
            for (int a = 0; a < 3; ++a) {
                target_[a] = m.to[a];
                if (moves_.isEmpty())
                    mpos_[a] = m.to[a];
                else
                    moves_.last().target[a] = m.to[a];
            }
        }
    }
    if (e.dwellSeconds > 0)
        queueMove(e.dwellSeconds, target_);
    if (e.flow == ProgramFlow::Pause) {
        programPaused_ = true; // "ok" comes with "~"
        holdMotion();
    } else if (e.flow) {
        say("[MSG:Pgm End]");
    }
    return {};
}

bool GrblSimulator::probeTriggered(const double at[3], bool away) const
{
    const bool touching = at[2] <= face_.heightAt(at[0], at[1]) + 1e-9;
    return away ? !touching : touching;
}

void GrblSimulator::startProbe(const BlockEffect::Move &m, MotionMode mode)
{
    const bool away = mode == MotionMode::ProbeAway || mode == MotionMode::ProbeAwayNoError;
    const bool noError = mode == MotionMode::ProbeTowardNoError || mode == MotionMode::ProbeAwayNoError;
    probeSucceeded_ = false;
    if (probeTriggered(mpos_, away)) {
        // Nothing moves: the parser stays where the tool is.
        parser_.setPosition(mpos_);
        alarm_ = true;
        say(grblAlarmLine(GrblAlarm::ProbeFailInitial));
        return;
    }
    // The probe pin is read at every step: the contact is the first step
    // position at which it changed.
    double steps[3];
    double longest = 0;
    for (int a = 0; a < 3; ++a) {
        steps[a] = settings_.value(100 + a).toDouble();
        if (steps[a] <= 0)
            steps[a] = 1000;
        longest = std::max(longest, std::abs(m.to[a] - mpos_[a]) * steps[a]);
    }
    const int n = int(std::clamp(std::ceil(longest), 1.0, 1e9));
    ProbeCycle cycle{{m.to[0], m.to[1], m.to[2]}, false, noError};
    // Where along the move the pin changes, from the face's shape; the steps
    // are then read from a little before it.
    const double from[3] = {mpos_[0], mpos_[1], mpos_[2]};
    const SimulatedFace::Depth depth = face_.depthAlong(from, m.to);
    std::optional<double> change;
    {
        // Roots of depth(t) = 0 in [0, 1], the earliest whose side is the triggered one.
        std::vector<double> roots;
        const double c0 = depth.c0 + 1e-9, c1 = depth.c1, c2 = depth.c2;
        if (std::abs(c2) < 1e-15) {
            if (c1 != 0)
                roots.push_back(-c0 / c1);
        } else {
            const double disc = c1 * c1 - 4 * c2 * c0;
            if (disc >= 0) {
                const double r = std::sqrt(disc);
                roots.push_back((-c1 - r) / (2 * c2));
                roots.push_back((-c1 + r) / (2 * c2));
            }
        }
        roots.push_back(1);
        std::sort(roots.begin(), roots.end());
        for (double t : roots) {
            if (t < 0 || t > 1)
                continue;
            const double after = std::min(1.0, t + 1e-9);
            const bool touching = depth.at(after) >= -1e-9 || depth.at(t) >= -1e-9;
            if (away ? depth.at(after) < -1e-9 : touching) {
                change = t;
                break;
            }
        }
    }
    if (change) {
        // Whole steps put the tool a fraction of a step off the line: a few either side do.
        const int first = std::max(1, int(std::floor(*change * n)) - 3);
        for (int k = first; k <= std::min(n, first + 64); ++k) {
            double at[3];
            for (int a = 0; a < 3; ++a)
                at[a] = std::round((from[a] + (m.to[a] - from[a]) * k / n) * steps[a]) / steps[a];
            if (probeTriggered(at, away)) {
                std::copy(at, at + 3, cycle.end);
                cycle.contact = true;
                break;
            }
        }
    }
    probeCycle_ = cycle;
    if (realTime_) {
        if (std::optional<PlannerBlock> planned = planMove(mpos_, cycle.end, m.feed, false, nullptr, timing())) {
            queueMove(0, cycle.end, planned); // answered when the move ends
            return;
        }
    }
    for (int a = 0; a < 3; ++a)
        mpos_[a] = target_[a] = cycle.end[a];
    lowestZ_ = std::min(lowestZ_, mpos_[2]);
    finishProbe();
}

void GrblSimulator::finishProbe()
{
    const ProbeCycle cycle = *probeCycle_;
    probeCycle_.reset();
    if (cycle.contact) {
        std::copy(cycle.end, cycle.end + 3, probePosition_);
        probeSucceeded_ = true;
        parser_.setPosition(cycle.end); // the rest of the move is dropped
    } else if (cycle.noError) {
        std::copy(cycle.end, cycle.end + 3, probePosition_);
    } else {
        alarm_ = true;
        say(grblAlarmLine(GrblAlarm::ProbeFailContact));
    }
    say(probeReport());
}

QByteArray GrblSimulator::probeReport() const
{
    return "[PRB:" + num(probePosition_[0]) + "," + num(probePosition_[1]) + "," + num(probePosition_[2]) + ":" +
           (probeSucceeded_ ? "1" : "0") + "]";
}

void GrblSimulator::noteCut(const double from[3], const double to[3])
{
    if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2])
        return;
    // The deepest point is at an end or where the bow's curve turns.
    const SimulatedFace::Depth depth = face_.depthAlong(from, to);
    double t = depth.at(0) >= depth.at(1) ? 0 : 1;
    if (depth.c2 < 0) {
        const double turn = -depth.c1 / (2 * depth.c2);
        if (turn > 0 && turn < 1 && depth.at(turn) > depth.at(t))
            t = turn;
    }
    const double deepest = depth.at(t);
    if (deepest > 0)
        cutDepths_.push_back({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, deepest});
}

double GrblSimulator::deepestCut() const
{
    double deepest = 0;
    for (const CutDepthSample &s : cutDepths_)
        deepest = std::max(deepest, s.depth);
    return deepest;
}

void GrblSimulator::queueMove(double seconds, const double target[3], std::optional<PlannerBlock> block)
{
    for (int a = 0; a < 3; ++a)
        target_[a] = target[a];
    if (!realTime_) {
        noteCut(mpos_, target);
        for (int a = 0; a < 3; ++a)
            mpos_[a] = target[a];
        lowestZ_ = std::min(lowestZ_, mpos_[2]);
        return;
    }
    if (moves_.isEmpty()) {
        // Queued while held (a door), the move starts when the hold ends.
        moveStartMs_ = hold_ ? heldAtMs_ : double(clock_.nsecsElapsed()) / 1e6;
        headEntrySqr_ = 0;
    }
    moves_.append(Move{seconds, {target[0], target[1], target[2]}, std::move(block)});
    planHead();
    scheduleMove();
}

void GrblSimulator::planHead()
{
    if (moves_.isEmpty() || !moves_.first().block)
        return;
    // The planned moves behind it, up to the planner's size; moves that round
    // to no step are no moves to it, and a dwell or homing ends the look-ahead.
    PlannerBlock ahead[kPlannerLookAhead];
    std::size_t n = 0;
    for (const Move &m : moves_) {
        if (n == kPlannerLookAhead || (!m.block && m.seconds > 0))
            break;
        if (m.block)
            ahead[n++] = *m.block;
    }
    moves_.first().seconds = headSeconds(ahead, n, headEntrySqr_, headExitSqr_);
}

// Moves end at fixed times from the first one's start, so that timer delays
// on a busy machine do not add up to motion the program does not have.
void GrblSimulator::scheduleMove()
{
    if (moves_.isEmpty() || hold_)
        return;
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    const double end = moveStartMs_ + moves_.first().seconds * 1000;
    moveTimer_.start(int(std::max(0.0, std::ceil(end - now))));
}

void GrblSimulator::moveDone()
{
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    bool finished = false;
    while (!moves_.isEmpty() && !hold_) {
        const double end = moveStartMs_ + moves_.first().seconds * 1000;
        if (end > now + 0.01)
            break;
        const Move done = moves_.takeFirst();
        motionSeconds_ += done.seconds;
        moveStartMs_ = end;
        // The next move goes on at the speed this one left at.
        if (done.block)
            headEntrySqr_ = headExitSqr_;
        else if (done.seconds > 0)
            headEntrySqr_ = 0;
        planHead();
        if (done.block && !probeCycle_)
            noteCut(mpos_, done.target);
        for (int a = 0; a < 3; ++a)
            mpos_[a] = done.target[a];
        lowestZ_ = std::min(lowestZ_, mpos_[2]);
        finished = true;
        if (homing_) {
            homing_ = false;
            alarm_ = false;
            say("ok");
            if (reportOwed_) {
                reportOwed_ = false;
                say(statusReport());
            }
        }
        if (probeCycle_ && moves_.isEmpty()) {
            finishProbe();
            say("ok");
        }
    }
    scheduleMove();
    if (finished)
        pump();
}

void GrblSimulator::position(double out[3]) const
{
    for (int a = 0; a < 3; ++a)
        out[a] = mpos_[a];
    if (moves_.isEmpty() || !realTime_)
        return;
    const Move &m = moves_.first();
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    const double at = hold_ ? std::min(now, heldAtMs_) : now;
    const double share = m.seconds > 0 ? std::clamp((at - moveStartMs_) / (m.seconds * 1000), 0.0, 1.0) : 1.0;
    for (int a = 0; a < 3; ++a)
        out[a] += (m.target[a] - mpos_[a]) * share;
}

void GrblSimulator::stepPosition(double out[3]) const
{
    // GRBL counts the position in whole steps.
    position(out);
    for (int a = 0; a < 3; ++a) {
        const double steps = settings_.value(100 + a).toDouble();
        if (steps > 0)
            out[a] = std::round(out[a] * steps) / steps;
    }
}

void GrblSimulator::softReset()
{
    // A hold that has come to rest keeps the position, as in GRBL.
    const bool moving = (!moves_.isEmpty() && !holdComplete()) || homing_;
    const bool wasHoming = homing_;
    stepPosition(mpos_); // where the tool stands, part of a move included
    input_.clear();
    lines_.clear();
    waiting_.reset();
    moves_.clear();
    headEntrySqr_ = headExitSqr_ = 0;
    moveTimer_.stop();
    homing_ = false;
    probeCycle_.reset();
    // GRBL forgets the last probe with every reset.
    probeSucceeded_ = false;
    for (double &v : probePosition_)
        v = 0;
    hold_ = false;
    reportOwed_ = false;
    programPaused_ = false;
    door_ = false;
    coolantToggled_ = false;
    overridesChanged_ = feedOverride_ != 100 || rapidOverride_ != 100 || spindleOverride_ != 100;
    feedOverride_ = rapidOverride_ = spindleOverride_ = 100;
    // The parser starts afresh: the G92 offset is gone with the rest of its state.
    for (int a = 0; a < 3; ++a)
        target_[a] = mpos_[a];
    parser_.reset(mpos_);
    reports_ = 0; // the first report after a reset carries the work offset
    ++resets_;
    if (moving) {
        // Position lost: GRBL insists on homing again.
        alarm_ = true;
        say(grblAlarmLine(wasHoming ? GrblAlarm::HomingFailReset : GrblAlarm::AbortDuringCycle));
    }
    emit reply("\r\nGrbl 1.1h ['$' for help]\r\n");
    if (alarm_)
        say("[MSG:'$H'|'$X' to unlock]");
}

QByteArray GrblSimulator::settingsText() const
{
    QByteArray text;
    for (auto it = settings_.cbegin(); it != settings_.cend(); ++it)
        text += "$" + QByteArray::number(it.key()) + "=" + it.value() + "\r\n";
    return text;
}

QByteArray GrblSimulator::statusReport()
{
    const bool rest = holdComplete();
    const char *state = alarm_            ? "Alarm"
                        : homing_         ? "Home"
                        : door_           ? "Door:0"
                        : hold_           ? (rest ? "Hold:0" : "Hold:1")
                        : moves_.isEmpty() ? "Idle"
                                          : "Run";
    double at[3];
    stepPosition(at);
    const double feed = parser_.feed();
    QByteArray r = "<" + QByteArray(state) + "|MPos:" + num(at[0]) + "," + num(at[1]) + "," + num(at[2]) + "|Bf:" +
                   QByteArray::number(qMax(0, int(kPlannerBlocks - moves_.size()))) + "," +
                   QByteArray::number(kRxBuffer - 1 - rxBytes()) + "|FS:" +
                   QByteArray::number(moves_.isEmpty() || rest ? 0 : feed) + "," +
                   QByteArray::number(parser_.spindleSpeed());
    // Like GRBL, the work offset comes now and then, not in every report, and
    // in the first report after it changed; the overrides when they changed.
    bool wcoChanged = false;
    for (int a = 0; a < 3; ++a)
        wcoChanged = wcoChanged || workOffset(a) != reportedWco_[a];
    if (reports_++ % 10 == 0 || wcoChanged) {
        for (int a = 0; a < 3; ++a)
            reportedWco_[a] = workOffset(a);
        r += "|WCO:" + num(workOffset(0)) + "," + num(workOffset(1)) + "," + num(workOffset(2));
    }
    else if (overridesChanged_) {
        overridesChanged_ = false;
        r += "|Ov:" + QByteArray::number(feedOverride_) + "," + QByteArray::number(rapidOverride_) + "," +
             QByteArray::number(spindleOverride_);
    }
    return r + ">";
}

bool GrblSimulator::laserMode() const { return settings_.value(32).toDouble() != 0; }

void GrblSimulator::recordLaserMove(const BlockEffect::Move &m)
{
    LaserMove r{{m.from[0], m.from[1], m.from[2]}, {m.to[0], m.to[1], m.to[2]}, m.power, m.rapid, m.dynamicPower};
    laserMoves_.append(r);
}

double GrblSimulator::headSpeed(double seconds) const
{
    const PlannerBlock &b = *moves_.first().block;
    const double a = b.accel, v0 = std::sqrt(headEntrySqr_), v1 = std::sqrt(headExitSqr_);
    // The trapezoid (or triangle) the planner gave the move.
    const double peak = std::min(b.nominal, std::sqrt((2 * a * b.mm + headEntrySqr_ + headExitSqr_) / 2));
    const double up = std::max(0.0, (peak - v0) / a);
    const double ramps = (peak * peak - headEntrySqr_) / (2 * a) + (peak * peak - headExitSqr_) / (2 * a);
    const double cruise = std::max(0.0, b.mm - ramps) / peak;
    if (seconds < up)
        return v0 + a * seconds;
    if (seconds < up + cruise)
        return peak;
    return std::max(v1, peak - a * (seconds - up - cruise));
}

double GrblSimulator::laserOutput() const
{
    const double override = spindleOverride_ / 100.0;
    if (!laserMode())
        return parser_.spindle() == SpindleMode::Off ? 0.0 : parser_.spindleSpeed() * override;
    if (alarm_ || hold_ || parser_.spindle() == SpindleMode::Off)
        return 0;
    const bool moving = realTime_ && !moves_.isEmpty() && moves_.first().block;
    if (!moving) {
        // At rest M4 burns nothing; M3 burns at its S when a burning mode is in force.
        const MotionMode m = parser_.motion();
        const bool burning = m == MotionMode::Linear || m == MotionMode::ArcClockwise || m == MotionMode::ArcCounterClockwise;
        return parser_.spindle() == SpindleMode::Clockwise && burning ? parser_.spindleSpeed() * override : 0.0;
    }
    const Move &head = moves_.first();
    if (!head.dynamicPower || head.power == 0)
        return head.power * override;
    const double now = double(clock_.nsecsElapsed()) / 1e6;
    const double speed = headSpeed(std::max(0.0, (now - moveStartMs_) / 1000));
    return head.power * override * std::min(1.0, speed / head.programmedRate);
}

} // namespace hanko
