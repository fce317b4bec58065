/*
 * Models how a GRBL controller interprets G-code: whether it accepts a block, which modes and
 * offsets change, and which straight moves result. A line is read into a block, and execute()
 * first works out units, targets and arc geometry in local variables, where a check can still
 * refuse it. Only then does it write the members and append moves to the effect, so a refused
 * block leaves the state untouched. Each move starts where the last one ended, so blocks must be
 * executed in program order. programEffects() does this for a whole program on its own copy of the
 * parser.
 */
#include "machine/grbl_parser.h"

#include <algorithm>
#include <cmath>

namespace hanko {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMaxLineNumber = 10000000;
constexpr double kArcTolerance = 0.002; // $12 at its default
// In radians. An arc whose sweep is this close to zero counts as a full turn, so rounding noise
// cannot turn a circle into no motion.
constexpr double kArcAngleEpsilon = 5e-7;
constexpr double kMaxArcSegments = 65535; // GRBL keeps the count in a uint16_t

// Which command in the block owns the axis words. The same X, Y and Z values mean a target, an
// offset or a tool length depending on it.
enum class AxisCommand { None, NonModal, Motion, ToolLength };

bool samePosition(const double a[3], const double b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

GrblParser::Outcome refused(GrblError e)
{
    GrblParser::Outcome o;
    o.error = e;
    return o;
}

} // namespace

// Undoes the sum that execute() forms for an absolute target. With the machine at X30, a
// coordinate system offset of 10 and a G92 offset of 5, the work position is 15. Tool length
// counts on Z alone.
double GrblParser::workPosition(int axis) const
{
    return position_[axis] - coordinates_[coordinateSystem_][axis] - offset_[axis] - (axis == 2 ? toolLength_ : 0.0);
}

void GrblParser::reset(const double machine[3])
{
    // A soft reset keeps the stored coordinate systems and the G28/G30 positions.
    double coordinates[6][3], home28[3], home30[3];
    // The kept values go to locals because the assignment below overwrites the whole object. 18 is
    // six coordinate systems of three axes.
    std::copy(&coordinates_[0][0], &coordinates_[0][0] + 18, &coordinates[0][0]);
    std::copy(home28_, home28_ + 3, home28);
    std::copy(home30_, home30_ + 3, home30);
    const bool laserMode = laserMode_;
    *this = GrblParser{};
    laserMode_ = laserMode;
    std::copy(&coordinates[0][0], &coordinates[0][0] + 18, &coordinates_[0][0]);
    std::copy(home28, home28 + 3, home28_);
    std::copy(home30, home30 + 3, home30_);
    setPosition(machine);
}

void GrblParser::setPosition(const double machine[3]) { std::copy(machine, machine + 3, position_); }

GrblParser::Outcome GrblParser::executeLine(const QString &line)
{
    const GrblRead read = readGrblLine(line);
    if (read.error)
        return refused(*read.error);
    // Empty and system lines come back with neither an error nor an effect, so the caller cannot
    // tell them from an accepted block that does nothing.
    if (read.block.kind != GrblBlock::Kind::Gcode)
        return {};
    return execute(read.block);
}

namespace {
bool burningMotion(MotionMode m)
{
    return m == MotionMode::Linear || m == MotionMode::ArcClockwise || m == MotionMode::ArcCounterClockwise;
}
} // namespace

// Must run while motion_ and spindle_ still hold the values from before the block, because the
// forced stop depends on the change. With G1 in force under M3, a bare G0 line gives burning
// before and off now, so it syncs; a bare G1 line does not.
GrblParser::LaserPowerRule GrblParser::laserPowerRule(MotionMode blockMotion, bool axisMotion) const
{
    LaserPowerRule r;
    if (!laserMode_)
        return r;
    r.off = !burningMotion(blockMotion);
    r.motion = axisMotion;
    // Under M3 the power is constant: a line without motion that switches
    // between burning and travel modes waits for the motion before it.
    if (!r.motion && spindle_ == SpindleMode::Clockwise)
        r.forceSync = burningMotion(motion_) == r.off;
    return r;
}

GrblParser::Outcome GrblParser::execute(const GrblBlock &b)
{
    if (b.kind != GrblBlock::Kind::Gcode)
        return {};
    const bool hasAxis = b.hasAxisWords();
    // The order settles ownership: tool length first, then a non-modal command that takes the axis
    // words, then motion. A line with just "X10" counts as motion in the mode already in force.
    AxisCommand axisCommand = AxisCommand::None;
    if (b.toolLengthDynamic)
        axisCommand = AxisCommand::ToolLength;
    else if (b.axisWordsTaken)
        axisCommand = AxisCommand::NonModal;
    else if ((b.motion && *b.motion != MotionMode::None) || hasAxis)
        axisCommand = AxisCommand::Motion;

    if (b.n && *b.n > kMaxLineNumber)
        return refused(GrblError::InvalidLineNumber);

    // A mode word applies to its own block, so the new modes are resolved here but stored only
    // after the checks. "G20 G1 X1" after G21 already means 25.4 mm.
    const bool blockInches = b.inches.value_or(inches_);
    const bool blockInverse = b.inverseTime.value_or(inverseTime_);
    const MotionMode blockMotion = b.motion.value_or(motion_);
    double f = 0;
    if (blockInverse) {
        // In inverse time mode F belongs to a single move, so a feed motion must bring its own and
        // cannot inherit feed_.
        if (axisCommand == AxisCommand::Motion && blockMotion != MotionMode::None && blockMotion != MotionMode::Rapid &&
            !b.f)
            return refused(GrblError::UndefinedFeedRate);
        f = b.f.value_or(0);
    } else if (!inverseTime_) {
        // The feed is held in mm/min: F10 under G20 becomes 254. Without an F word the stored feed
        // carries on.
        f = b.f ? *b.f * (blockInches ? kMmPerInch : 1.0) : feed_;
    } else {
        f = b.f.value_or(0); // from G93 back to G94: only the F of this block counts
    }
    const double s = b.s.value_or(speed_);

    // Each flag is set where a command consumes the word. A word present with its flag still false
    // is refused by the check before the state changes.
    bool pUsed = false, lUsed = false, rUsed = false, ijkUsed = false;
    if (b.nonModal == NonModal::Dwell) {
        if (!b.p)
            return refused(GrblError::ValueWordMissing);
        pUsed = true;
    }

    const MotionPlane plane = b.plane.value_or(plane_);
    // The axes are paired in cyclic order (XY, ZX, YZ), which keeps the sense of G2 and G3 the
    // same in each plane. The remaining axis follows from the index sum: for ZX it is 3 - 2 - 0 =
    // 1, which is Y.
    const int axis0 = plane == MotionPlane::XY ? 0 : plane == MotionPlane::ZX ? 2 : 1;
    const int axis1 = plane == MotionPlane::XY ? 1 : plane == MotionPlane::ZX ? 0 : 2;
    const int linear = 3 - axis0 - axis1;

    double xyz[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        if (b.axis[a])
            xyz[a] = *b.axis[a] * (blockInches ? kMmPerInch : 1.0);

    // Setting a tool length takes Z and no other axis word. Cancelling it skips this check.
    if (axisCommand == AxisCommand::ToolLength && *b.toolLengthDynamic) {
        if (!b.axis[2] || b.axis[0] || b.axis[1])
            return refused(GrblError::G43DynamicAxisError);
    }

    const int blockSystem = b.coordinateSystem.value_or(coordinateSystem_);
    const double *blockCoordinates = coordinates_[blockSystem];

    int coordinateTarget = 0;
    double stored[3] = {0, 0, 0}; // G10's new data, G28/G30's position
    switch (b.nonModal) {
    case NonModal::SetCoordinateData: {
        if (!hasAxis)
            return refused(GrblError::NoAxisWords);
        if (!b.p && !b.l)
            return refused(GrblError::ValueWordMissing);
        // P1 to P6 select table rows 0 to 5. P0, or no P at all, means the system in force for
        // this block, including one the block itself selects.
        const int select = int(std::trunc(b.p.value_or(0)));
        if (select > 6)
            return refused(GrblError::UnsupportedCoordinateSystem);
        const int l = int(b.l.value_or(0));
        if (l != 20 && (l != 2 || b.r))
            return refused(GrblError::UnsupportedCommand);
        pUsed = lUsed = true;
        coordinateTarget = select > 0 ? select - 1 : blockSystem;
        // Starting from the stored row keeps the offsets of the axes the block does not name.
        std::copy(coordinates_[coordinateTarget], coordinates_[coordinateTarget] + 3, stored);
        for (int a = 0; a < 3; ++a) {
            if (!b.axis[a])
                continue;
            // L20 picks the offset that makes the current position read as the given value: at
            // machine X50 with no G92 offset, X10 stores 40. L2 stores the given value itself.
            if (l == 20)
                stored[a] = position_[a] - offset_[a] - xyz[a] - (a == 2 ? toolLength_ : 0.0);
            else
                stored[a] = xyz[a];
        }
        break;
    }
    case NonModal::SetOffset:
        if (!hasAxis)
            return refused(GrblError::NoAxisWords);
        // From here xyz holds the new G92 offset, not a target. At machine X30 with a system
        // offset of 10, X5 gives 15, so the position then reads 5. Axes not named keep their old
        // offset.
        for (int a = 0; a < 3; ++a)
            xyz[a] = b.axis[a] ? position_[a] - blockCoordinates[a] - xyz[a] - (a == 2 ? toolLength_ : 0.0) : offset_[a];
        break;
    default:
        // Turns the axis words into a machine target. X10 with a system offset of 20 and a G92
        // offset of 5 becomes 35 in absolute mode; in relative mode it is added to the position,
        // which already contains the offsets. Unnamed axes stay put and G53 words are machine
        // coordinates already. A tool length block is left out because its raw Z is stored as the
        // length later.
        if (axisCommand != AxisCommand::ToolLength && hasAxis) {
            const bool absolute = b.absolute.value_or(absolute_);
            for (int a = 0; a < 3; ++a) {
                if (!b.axis[a])
                    xyz[a] = position_[a];
                else if (b.nonModal != NonModal::MachineCoordinates)
                    xyz[a] = absolute ? xyz[a] + blockCoordinates[a] + offset_[a] + (a == 2 ? toolLength_ : 0.0)
                                      : xyz[a] + position_[a];
            }
        }
        if (b.nonModal == NonModal::GoHome28 || b.nonModal == NonModal::GoHome30) {
            const double *home = b.nonModal == NonModal::GoHome28 ? home28_ : home30_;
            std::copy(home, home + 3, stored);
            // With axis words, xyz is an intermediate point and only the named axes go on to the
            // stored position. Without them there is no intermediate point, and clearing the
            // command drops that first move.
            if (hasAxis) {
                for (int a = 0; a < 3; ++a)
                    if (!b.axis[a])
                        stored[a] = position_[a];
            } else {
                axisCommand = AxisCommand::None;
            }
        } else if (b.nonModal == NonModal::MachineCoordinates) {
            if (blockMotion != MotionMode::Rapid && blockMotion != MotionMode::Linear)
                return refused(GrblError::G53InvalidMotionMode);
        }
    }

    double arcOffset[3] = {0, 0, 0};
    double radius = 0;
    if (blockMotion == MotionMode::None) {
        // Holds for non-modal and tool length commands too: with G80 in force, even a G92 with
        // axis words is refused.
        if (hasAxis)
            return refused(GrblError::AxisWordsExist);
    } else if (axisCommand == AxisCommand::Motion) {
        if (blockMotion == MotionMode::Rapid) {
            if (!hasAxis)
                axisCommand = AxisCommand::None;
        } else {
            // Tested before the axis words are looked at, so a bare G1 is refused as well while no
            // feed has been set.
            if (f == 0)
                return refused(GrblError::UndefinedFeedRate);
            switch (blockMotion) {
            case MotionMode::Linear:
                if (!hasAxis)
                    axisCommand = AxisCommand::None;
                break;
            case MotionMode::ArcClockwise:
            case MotionMode::ArcCounterClockwise: {
                if (!hasAxis)
                    return refused(GrblError::NoAxisWords);
                if (!b.axis[axis0] && !b.axis[axis1])
                    return refused(GrblError::NoAxisWordsInPlane);
                // The vector from the start to the target within the arc's plane.
                double x = xyz[axis0] - position_[axis0];
                double y = xyz[axis1] - position_[axis1];
                if (b.r) {
                    rUsed = true;
                    // With R the target must differ from the start, since a radius alone does not
                    // say where a full circle's centre lies.
                    if (samePosition(position_, xyz))
                        return refused(GrblError::InvalidTarget);
                    double r = *b.r * (blockInches ? kMmPerInch : 1.0);
                    // Negative when the chord is longer than the diameter, in which case no circle
                    // of this radius reaches both points.
                    double h = 4.0 * r * r - x * x - y * y;
                    if (h < 0)
                        return refused(GrblError::ArcRadiusError);
                    // The centre lies on the chord's perpendicular bisector, and the sign of h
                    // picks the side. From the origin, G3 X10 Y10 R10 gives h = 1 and the centre
                    // (0, 10), a quarter turn. R-10 flips h and gives (10, 0), the three-quarter
                    // turn.
                    h = -std::sqrt(h) / std::hypot(x, y);
                    if (blockMotion == MotionMode::ArcCounterClockwise)
                        h = -h;
                    if (r < 0) {
                        h = -h;
                        r = -r;
                    }
                    radius = r;
                    arcOffset[axis0] = 0.5 * (x - y * h);
                    arcOffset[axis1] = 0.5 * (y + x * h);
                } else {
                    if (!b.offset[axis0] && !b.offset[axis1])
                        return refused(GrblError::NoOffsetsInPlane);
                    ijkUsed = true;
                    for (int a = 0; a < 3; ++a)
                        arcOffset[a] = b.offset[a].value_or(0) * (blockInches ? kMmPerInch : 1.0);
                    // Now the vector from the centre to the target. Its length should equal the
                    // radius, which is the distance from the centre to the start.
                    x -= arcOffset[axis0];
                    y -= arcOffset[axis1];
                    const double targetRadius = std::hypot(x, y);
                    radius = std::hypot(arcOffset[axis0], arcOffset[axis1]);
                    const double delta = std::fabs(targetRadius - radius);
                    // A mismatch up to 0.005 mm passes, one above 0.5 mm fails, and between them
                    // it may be at most 0.1% of the radius. A mismatch of 0.05 mm passes at radius
                    // 100 but fails at radius 10.
                    if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * radius))
                        return refused(GrblError::InvalidTarget);
                }
                break;
            }
            default: // the probe motions
                if (!hasAxis)
                    return refused(GrblError::NoAxisWords);
                if (samePosition(position_, xyz))
                    return refused(GrblError::InvalidTarget);
            }
        }
    }

    // Words nothing in the block used.
    if ((b.p && !pUsed) || (b.l && !lUsed) || (b.r && !rUsed) ||
        ((b.offset[0] || b.offset[1] || b.offset[2]) && !ijkUsed) || (hasAxis && axisCommand == AxisCommand::None))
        return refused(GrblError::UnusedWords);

    // Accepted: the state changes in GRBL's order of execution.
    Outcome out;
    BlockEffect &e = out.effect;
    inverseTime_ = blockInverse;
    feed_ = f;
    // Taken before spindle_ and motion_ are updated below, as the rule compares the old mode with
    // the block's.
    const LaserPowerRule laser = laserPowerRule(blockMotion, hasAxis && axisCommand == AxisCommand::Motion);
    if (speed_ != s || laser.forceSync) {
        if (spindle_ != SpindleMode::Off && !laser.motion)
            e.sync = true; // the new speed takes effect once the motion before it is done
        speed_ = s;
    }
    if (b.t)
        tool_ = int(*b.t);
    // Repeating the state already in force is no change, so an M3 on each line does not stop the
    // motion between them.
    if (b.spindle && *b.spindle != spindle_) {
        e.sync = true;
        spindle_ = *b.spindle;
    }
    if (b.coolant && *b.coolant != coolant_) {
        e.sync = true;
        coolant_ = *b.coolant;
    }
    if (b.nonModal == NonModal::Dwell) {
        e.sync = true;
        e.dwellSeconds = std::max(0.0, *b.p);
    }
    plane_ = plane;
    inches_ = blockInches;
    if (axisCommand == AxisCommand::ToolLength) {
        toolLengthDynamic_ = *b.toolLengthDynamic;
        // xyz[2] is the block's Z in mm, not a machine target, because the target conversion left
        // this kind of block out.
        toolLength_ = toolLengthDynamic_ ? xyz[2] : 0.0;
    }
    coordinateSystem_ = blockSystem;
    absolute_ = b.absolute.value_or(absolute_);

    // Appends a move and advances position_ to its end, so successive calls chain. It reads the
    // spindle state and speed after the block's own words were applied: "M3 S500 G1 X10" already
    // moves at 500.
    auto addMove = [&](const double to[3], bool rapid, double feed) {
        BlockEffect::Move m;
        std::copy(position_, position_ + 3, m.from);
        std::copy(to, to + 3, m.to);
        m.rapid = rapid;
        m.feed = feed;
        m.power = spindle_ == SpindleMode::Off || laser.off ? 0.0 : speed_;
        m.dynamicPower = laserMode_ && spindle_ == SpindleMode::CounterClockwise;
        // Inverse time F is moves per minute, so multiplying by the length gives mm/min: F2 over
        // 30 mm is 60.
        if (inverseTime_ && !rapid) {
            const double d = std::sqrt((to[0] - position_[0]) * (to[0] - position_[0]) +
                                       (to[1] - position_[1]) * (to[1] - position_[1]) +
                                       (to[2] - position_[2]) * (to[2] - position_[2]));
            m.feed = feed * d;
        }
        e.moves.push_back(m);
        std::copy(to, to + 3, position_);
    };

    switch (b.nonModal) {
    case NonModal::SetCoordinateData:
        std::copy(stored, stored + 3, coordinates_[coordinateTarget]);
        break;
    case NonModal::GoHome28:
    case NonModal::GoHome30:
        // The way through the intermediate point comes first; it is skipped when the block had no
        // axis words.
        if (axisCommand != AxisCommand::None)
            addMove(xyz, true, feed_);
        addMove(stored, true, feed_);
        break;
    case NonModal::SetHome28:
        std::copy(position_, position_ + 3, home28_);
        break;
    case NonModal::SetHome30:
        std::copy(position_, position_ + 3, home30_);
        break;
    case NonModal::SetOffset:
        // Stores the offset worked out in the first switch, where xyz was turned from axis words
        // into the new G92 values.
        std::copy(xyz, xyz + 3, offset_);
        break;
    case NonModal::ResetOffset:
        std::fill(offset_, offset_ + 3, 0.0);
        break;
    default:
        break;
    }

    motion_ = blockMotion;
    if (motion_ != MotionMode::None && axisCommand == AxisCommand::Motion) {
        if (motion_ == MotionMode::Rapid || motion_ == MotionMode::Linear) {
            addMove(xyz, motion_ == MotionMode::Rapid, feed_);
        } else if (motion_ == MotionMode::ArcClockwise || motion_ == MotionMode::ArcCounterClockwise) {
            // The chords GRBL cuts an arc into, within its arc tolerance.
            const double center0 = position_[axis0] + arcOffset[axis0];
            const double center1 = position_[axis1] + arcOffset[axis1];
            // The vectors from the centre to the start (r) and to the target (t) give the signed
            // sweep through atan2 of their cross and dot products, counter-clockwise positive.
            const double r0 = -arcOffset[axis0], r1 = -arcOffset[axis1];
            const double t0 = xyz[axis0] - center0, t1 = xyz[axis1] - center1;
            double travel = std::atan2(r0 * t1 - r1 * t0, r0 * t0 + r1 * t1);
            if (motion_ == MotionMode::ArcClockwise) {
                // The sweep must have the sign of the direction. A target 90 degrees
                // counter-clockwise becomes -270 degrees under G2, and a target equal to the start
                // becomes a full turn.
                if (travel >= -kArcAngleEpsilon)
                    travel -= 2 * M_PI;
            } else if (travel <= kArcAngleEpsilon) {
                travel += 2 * M_PI;
            }
            // Half the arc length over half the longest chord that stays within the tolerance. A
            // quarter turn at radius 10 gives 7.854 / 0.2, so 39 chords. A tiny arc can give 0,
            // and then only the closing move is made.
            double segments = std::floor(std::fabs(0.5 * travel * radius) /
                                         std::sqrt(kArcTolerance * (2 * radius - kArcTolerance)));
            // The controller counts chords in 16 bits; a radius of astronomical size must not
            // become a loop without end (or a count no integer holds).
            if (!(segments <= kMaxArcSegments))
                segments = kMaxArcSegments;
            // Copied because addMove shifts position_ with each chord, while the third axis is
            // interpolated from the arc's start.
            const double start[3] = {position_[0], position_[1], position_[2]};
            const double feed = inverseTime_ ? feed_ * std::max(1.0, segments) : feed_;
            const bool inverse = inverseTime_;
            inverseTime_ = false; // the chords share the arc's rate
            // Each point is computed from the start angle, so errors do not build up. The loop
            // stops one short of the end, and the last chord goes to the target itself, leaving
            // position_ exactly there.
            for (int i = 1; i < int(segments); ++i) {
                const double angle = travel * i / segments;
                double p[3];
                p[axis0] = center0 + r0 * std::cos(angle) - r1 * std::sin(angle);
                p[axis1] = center1 + r0 * std::sin(angle) + r1 * std::cos(angle);
                p[linear] = start[linear] + (xyz[linear] - start[linear]) * i / segments;
                addMove(p, false, feed);
            }
            addMove(xyz, false, feed);
            inverseTime_ = inverse;
        } else {
            addMove(xyz, false, feed_);
            // The move runs to the programmed target, and position_ with it. If the tool stops
            // earlier on contact, the caller has to put the position right with setPosition().
            e.moves.back().probe = true;
        }
    }

    // An optional stop has no effect here. The others sync, and the program ends also restore
    // default modes. This comes after the motion, so a move in the same block still runs in the
    // old modes. Units, feed, speed and the G92 offset stay as they are.
    if (b.flow && *b.flow != ProgramFlow::OptionalStop) {
        e.sync = true;
        e.flow = b.flow;
        if (*b.flow != ProgramFlow::Pause) {
            motion_ = MotionMode::Linear;
            plane_ = MotionPlane::XY;
            absolute_ = true;
            inverseTime_ = false;
            coordinateSystem_ = 0;
            spindle_ = SpindleMode::Off;
            coolant_ = 0;
        }
    }
    return out;
}

static QByteArray number3(double v) { return QByteArray::number(v, 'f', 3); }

QByteArray GrblParser::modesReport() const
{
    // Indexed by the value of MotionMode, so the entries must stay in the enum's order. The plane
    // below likewise relies on XY, ZX and YZ being 0, 1 and 2.
    static const char *const motions[] = {"G0", "G1", "G2", "G3", "G38.2", "G38.3", "G38.4", "G38.5", "G80"};
    QByteArray r = "[GC:" + QByteArray(motions[int(motion_)]);
    r += " G" + QByteArray::number(54 + coordinateSystem_);
    r += " G" + QByteArray::number(17 + int(plane_));
    r += inches_ ? " G20" : " G21";
    r += absolute_ ? " G90" : " G91";
    r += inverseTime_ ? " G93" : " G94";
    r += spindle_ == SpindleMode::Clockwise ? " M3" : spindle_ == SpindleMode::CounterClockwise ? " M4" : " M5";
    r += coolant_ ? " M8" : " M9";
    r += " T" + QByteArray::number(tool_);
    // Reported in the units in force: a stored 254 mm/min prints as F10.0 under G20 and as F254
    // under G21.
    r += " F" + QByteArray::number(inches_ ? feed_ / kMmPerInch : feed_, 'f', inches_ ? 1 : 0);
    r += " S" + QByteArray::number(speed_, 'f', 0) + "]";
    return r;
}

QByteArray GrblParser::offsetsReport() const
{
    QByteArray r;
    auto triple = [](const double *v) { return number3(v[0]) + "," + number3(v[1]) + "," + number3(v[2]); };
    for (int i = 0; i < 6; ++i)
        r += "[G" + QByteArray::number(54 + i) + ":" + triple(coordinates_[i]) + "]\r\n";
    r += "[G28:" + triple(home28_) + "]\r\n";
    r += "[G30:" + triple(home30_) + "]\r\n";
    r += "[G92:" + triple(offset_) + "]\r\n";
    // The last line carries no line break, unlike those before it, so the caller has to end it.
    r += "[TLO:" + number3(toolLength_) + "]";
    return r;
}

std::vector<BlockEffect> programEffects(const QStringList &lines, const GrblParser &start)
{
    // One entry per line, so an index into the result is also an index into the program. A refused
    // line keeps its empty entry, and the lines after it run in the state from before it.
    std::vector<BlockEffect> effects(std::size_t(lines.size()));
    GrblParser parser = start;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const GrblRead read = readGrblLine(lines[i]);
        if (read.error)
            continue;
        if (read.block.kind == GrblBlock::Kind::System) {
            effects[std::size_t(i)].sync = true; // system commands run with the machine at rest
            continue;
        }
        GrblParser::Outcome o = parser.execute(read.block);
        if (!o.error)
            effects[std::size_t(i)] = std::move(o.effect);
    }
    return effects;
}

} // namespace hanko
