#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "machine/grbl_block.h"

namespace hanko {

// What a block does to the machine, in the order GRBL does it.
struct BlockEffect {
    // The controller finishes the motion planned so far before it goes on
    // (a spindle or coolant change, a dwell, a program pause or end).
    bool sync = false;
    double dwellSeconds = 0;
    // Straight moves in machine coordinates (mm); an arc comes as its chords.
    struct Move {
        double from[3] = {0, 0, 0};
        double to[3] = {0, 0, 0};
        double feed = 0; // mm/min (in inverse time mode already the move's own rate)
        bool rapid = false;
        bool probe = false;
        // The S the spindle or laser runs at through the move: 0 with the
        // spindle off, and in laser mode under G0 and the probe cycles.
        double power = 0;
        bool dynamicPower = false; // laser mode under M4: the output follows the speed
    };
    std::vector<Move> moves;
    std::optional<ProgramFlow> flow;
};

// GRBL 1.1's parser state: the modes in force, where the programmed motion
// ends, the work offsets. execute() checks a block against it as GRBL does
// and, when GRBL would accept the block, applies it; a refused block changes
// nothing.
class GrblParser {
public:
    struct Outcome {
        std::optional<GrblError> error;
        BlockEffect effect;
    };
    Outcome execute(const GrblBlock &block);
    // Reads and executes one line; a system ("$") line does nothing here.
    Outcome executeLine(const QString &line);

    // After a soft reset: the modes of power-up, G92 gone, the position the machine's.
    void reset(const double machine[3]);
    // The machine moved by itself (homing, a stopped motion).
    void setPosition(const double machine[3]);
    // GRBL's laser mode ($32=1): S changes carried by a motion need no stop,
    // and only G1, G2 and G3 burn. Kept through a reset, as a setting is.
    void setLaserMode(bool on) { laserMode_ = on; }
    bool laserMode() const { return laserMode_; }

    MotionMode motion() const { return motion_; }
    MotionPlane plane() const { return plane_; }
    bool absolute() const { return absolute_; }
    bool inches() const { return inches_; }
    bool inverseTime() const { return inverseTime_; }
    int coordinateSystem() const { return coordinateSystem_; }
    SpindleMode spindle() const { return spindle_; }
    int coolant() const { return coolant_; }
    double feed() const { return feed_; }          // mm/min
    double spindleSpeed() const { return speed_; }
    const double *position() const { return position_; } // machine mm where the programmed motion ends
    const double *offset() const { return offset_; }     // G92
    const double *coordinateOffset() const { return coordinates_[coordinateSystem_]; }
    // Work coordinates of the position (what the program's axis words mean).
    double workPosition(int axis) const;
    // "$G" as GRBL prints it.
    QByteArray modesReport() const;
    // "$#" lines as GRBL prints them.
    QByteArray offsetsReport() const;

private:
    // How laser mode treats a block: its motion keeps the laser off (G0, the
    // probes), it carries an S change without a stop (a motion with axis
    // words), or it forces a stop where GRBL syncs anyway.
    struct LaserPowerRule {
        bool off = false, motion = false, forceSync = false;
    };
    LaserPowerRule laserPowerRule(MotionMode blockMotion, bool axisMotion) const;

    MotionMode motion_ = MotionMode::Rapid;
    MotionPlane plane_ = MotionPlane::XY;
    bool absolute_ = true;
    bool inches_ = false;
    bool inverseTime_ = false;
    int coordinateSystem_ = 0;
    SpindleMode spindle_ = SpindleMode::Off;
    int coolant_ = 0;
    bool toolLengthDynamic_ = false;
    double toolLength_ = 0;
    double feed_ = 0;
    double speed_ = 0;
    int tool_ = 0;
    double position_[3] = {0, 0, 0};
    double offset_[3] = {0, 0, 0};
    double coordinates_[6][3] = {};
    double home28_[3] = {0, 0, 0};
    double home30_[3] = {0, 0, 0};
    bool laserMode_ = false;
};

// What each line of a program does, read in order by one parser (in the state
// given) as the controller would (a refused line does nothing).
std::vector<BlockEffect> programEffects(const QStringList &lines, const GrblParser &start = {});

} // namespace hanko
