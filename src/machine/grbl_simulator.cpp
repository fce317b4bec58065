#include "machine/grbl_simulator.h"

#include <algorithm>
#include <cmath>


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
    for (char c : bytes) {
        switch (c) {
        case 24:
            softReset();
            continue;
        case '?':
            // GRBL's homing loop runs no real-time commands: the report comes when the cycle ends.
            if (homing_)
                reportOwed_ = true;
            else
                say(statusReport());
            continue;
        case '!':
            if (realTime_ && !hold_ && !homing_ && !alarm_)
                startHold();
            continue;
        case '~':
            if (hold_) {
                hold_ = false;
                moveStartMs_ += std::max(0.0, double(clock_.nsecsElapsed()) / 1e6 - heldAtMs_);
                scheduleMove();
            }
            continue;
        default:
            break;
        }
        // Everything else goes through the receive buffer, which has room
        // for one byte less than its size.
        if (rxBytes() >= kRxBuffer - 1) {
            ++rxOverflows_;
            continue;
        }
        if (c == '\r' || c == '\n') {
            lines_.append(overflow_ ? QByteArray("\x01") : input_);
            input_.clear();
            overflow_ = false;
        } else if (input_.size() >= kMaxLine) {
            overflow_ = true;
        } else {
            input_.append(c);
        }
        rxPeak_ = qMax(rxPeak_, rxBytes());
    }
    pump();
}

void GrblSimulator::startHold()
{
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
    while (!homing_) {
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
    if (raw == "\x01") {
        say(grblErrorLine(GrblError::LineOverflow));
        return true;
    }
    // Blanks and comments go; letters count in either case.
    QByteArray block;
    int depth = 0;
    for (char c : raw) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0 && c == ';')
            break;
        else if (depth == 0 && c != ' ' && c != '\t')
            block.append(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    }
    Status status;
    if (block.isEmpty())
        status = {};
    else if (block.startsWith('$'))
        status = dollar(block);
    else if (alarm_)
        status = refused(GrblError::GcodeLocked);
    else
        status = gcode(block);
    if (status.kind == Status::Waiting)
        return false;
    if (status.kind == Status::Accepted) {
        ++executed_;
        if (!homing_)
            say("ok");
    } else {
        say(grblErrorLine(status.error));
    }
    return true;
}

GrblSimulator::Status GrblSimulator::dollar(const QByteArray &block)
{
    if (block == "$$") {
        emit reply(settingsText());
        return {};
    }
    if (block == "$H") {
        if (settings_.value(22) != "1")
            return refused(GrblError::HomingDisabled);
        if (!moves_.isEmpty())
            return waiting();
        const double home[3] = {0, 0, 0};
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
    if (block == "$X") {
        if (alarm_)
            say("[MSG:Caution: Unlocked]");
        alarm_ = false;
        return {};
    }
    if (block == "$I") {
        say("[VER:1.1h.20190825:]");
        say("[OPT:V,15,128]");
        return {};
    }
    if (block == "$G") {
        say("[GC:G" + QByteArray::number(motion_) + " G54 G17 G21 " + (absolute_ ? "G90" : "G91") + " G94 " +
            (spindle_ ? "M3" : "M5") + " M9 T0 F" + QByteArray::number(feed_) + " S" + QByteArray::number(speed_) + "]");
        return {};
    }
    if (block == "$#") {
        say("[G92:" + num(offset_[0]) + "," + num(offset_[1]) + "," + num(offset_[2]) + "]");
        return {};
    }
    const qsizetype eq = block.indexOf('=');
    if (eq > 1) {
        bool okKey = false, okValue = false;
        const int key = block.mid(1, eq - 1).toInt(&okKey);
        block.mid(eq + 1).toDouble(&okValue);
        if (!okKey || !settings_.contains(key))
            return refused(GrblError::InvalidStatement);
        if (!okValue)
            return refused(GrblError::BadNumberFormat);
        if (!moves_.isEmpty())
            return waiting();
        settings_[key] = block.mid(eq + 1);
        return {};
    }
    return refused(GrblError::InvalidStatement);
}

// A G or M word names a command only as a small whole number; anything else
// (a fraction, a number beyond int) is a command GRBL does not have.
static bool isCommandNumber(double value) { return value >= 0 && value <= 999 && value == std::floor(value); }

GrblSimulator::Status GrblSimulator::gcode(const QByteArray &block)
{
    int motion = -1, distance = -1, spindle = -1;
    bool g92 = false, hasAxis[3] = {false, false, false}, hasF = false, hasS = false, dwell = false;
    double axis[3] = {0, 0, 0}, f = 0, s = 0, p = 0;
    qsizetype i = 0;
    while (i < block.size()) {
        const char letter = block[i++];
        if (letter < 'A' || letter > 'Z')
            return refused(GrblError::ExpectedCommandLetter);
        const qsizetype start = i;
        while (i < block.size() && (block[i] == '.' || block[i] == '-' || block[i] == '+' || (block[i] >= '0' && block[i] <= '9')))
            ++i;
        bool ok = false;
        const double value = block.mid(start, i - start).toDouble(&ok);
        if (!ok)
            return refused(GrblError::BadNumberFormat);
        switch (letter) {
        case 'G': {
            if (!isCommandNumber(value))
                return refused(GrblError::UnsupportedCommand);
            const int code = int(value);
            if (code == 0 || code == 1) {
                if (motion >= 0)
                    return refused(GrblError::ModalGroupViolation);
                motion = code;
            } else if (code == 90 || code == 91) {
                distance = code;
            } else if (code == 92) {
                g92 = true;
            } else if (code == 4) {
                dwell = true;
            } else if (code != 17 && code != 21 && code != 54 && code != 94) {
                return refused(GrblError::UnsupportedCommand);
            }
            break;
        }
        case 'M': {
            if (!isCommandNumber(value))
                return refused(GrblError::UnsupportedCommand);
            const int code = int(value);
            if (code == 3 || code == 4 || code == 5 || code == 2 || code == 30)
                spindle = code;
            else if (code != 8 && code != 9)
                return refused(GrblError::UnsupportedCommand);
            break;
        }
        case 'X':
        case 'Y':
        case 'Z': {
            const int a = letter - 'X';
            if (hasAxis[a])
                return refused(GrblError::WordRepeated);
            hasAxis[a] = true;
            axis[a] = value;
            break;
        }
        case 'F':
            if (value < 0)
                return refused(GrblError::NegativeValue);
            hasF = true;
            f = value;
            break;
        case 'S':
            if (value < 0)
                return refused(GrblError::NegativeValue);
            hasS = true;
            s = value;
            break;
        case 'P':
            p = value;
            break;
        case 'N':
            break;
        default:
            return refused(GrblError::UnsupportedCommand);
        }
    }
    const bool anyAxis = hasAxis[0] || hasAxis[1] || hasAxis[2];
    if (g92 && !anyAxis)
        return refused(GrblError::NoAxisWords);
    const int mode = motion >= 0 ? motion : motion_;
    const bool moves = anyAxis && !g92;
    if (moves && mode == 1 && !hasF && feed_ == 0)
        return refused(GrblError::UndefinedFeedRate);
    if (moves && realTime_ && moves_.size() >= kPlannerBlocks)
        return waiting();
    // GRBL switches the spindle and dwells only once the planned motion is
    // done, and answers the line then.
    if ((spindle >= 0 || dwell) && realTime_ && !moves_.isEmpty())
        return waiting();

    if (hasF)
        feed_ = f;
    if (hasS)
        speed_ = s;
    if (spindle == 3 || spindle == 4)
        spindle_ = true;
    else if (spindle >= 0)
        spindle_ = false;
    if (distance >= 0)
        absolute_ = distance == 90;
    if (motion >= 0)
        motion_ = motion;
    if (g92) {
        for (int a = 0; a < 3; ++a)
            if (hasAxis[a])
                offset_[a] = target_[a] - axis[a];
    } else if (moves) {
        double to[3];
        for (int a = 0; a < 3; ++a)
            to[a] = !hasAxis[a] ? target_[a] : absolute_ ? axis[a] + offset_[a] : target_[a] + axis[a];
        // A move joins the one before it in the planner; into an empty planner it starts from rest.
        const PlannerBlock *previous = nullptr;
        for (auto it = moves_.crbegin(); it != moves_.crend() && !previous; ++it) {
            if (it->block)
                previous = &*it->block;
            else if (it->seconds > 0)
                break;
        }
        std::optional<PlannerBlock> block =
            realTime_ ? planMove(target_, to, feed_, mode == 0, previous, timing()) : std::nullopt;
        if (block || !realTime_) {
            queueMove(0, to, block);
        } else {
            // Less than a step: the planner drops it, the machine does not stir.
            for (int a = 0; a < 3; ++a) {
                target_[a] = to[a];
                if (moves_.isEmpty())
                    mpos_[a] = to[a];
                else
                    moves_.last().target[a] = to[a];
            }
        }
    }
    if (dwell && p > 0)
        queueMove(p, target_);
    return {};
}

void GrblSimulator::queueMove(double seconds, const double target[3], std::optional<PlannerBlock> block)
{
    for (int a = 0; a < 3; ++a)
        target_[a] = target[a];
    if (!realTime_) {
        for (int a = 0; a < 3; ++a)
            mpos_[a] = target[a];
        lowestZ_ = std::min(lowestZ_, mpos_[2]);
        return;
    }
    if (moves_.isEmpty()) {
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
    overflow_ = false;
    moves_.clear();
    headEntrySqr_ = headExitSqr_ = 0;
    moveTimer_.stop();
    homing_ = false;
    hold_ = false;
    reportOwed_ = false;
    // The parser starts afresh: the G92 offset is gone with the rest of its state.
    for (int a = 0; a < 3; ++a) {
        target_[a] = mpos_[a];
        offset_[a] = 0;
    }
    motion_ = 0;
    absolute_ = true;
    spindle_ = false;
    feed_ = 0;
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
    const char *state = alarm_ ? "Alarm" : homing_ ? "Home" : hold_ ? (rest ? "Hold:0" : "Hold:1") : moves_.isEmpty() ? "Idle" : "Run";
    double at[3];
    stepPosition(at);
    QByteArray r = "<" + QByteArray(state) + "|MPos:" + num(at[0]) + "," + num(at[1]) + "," + num(at[2]) + "|Bf:" +
                   QByteArray::number(qMax(0, int(kPlannerBlocks - moves_.size()))) + "," +
                   QByteArray::number(kRxBuffer - 1 - rxBytes()) + "|FS:" +
                   QByteArray::number(moves_.isEmpty() || rest ? 0 : feed_) + "," + QByteArray::number(speed_);
    // Like GRBL, the work offset comes now and then, not in every report.
    if (reports_++ % 10 == 0)
        r += "|WCO:" + num(offset_[0]) + "," + num(offset_[1]) + "," + num(offset_[2]);
    return r + ">";
}

} // namespace hanko
