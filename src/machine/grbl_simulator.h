#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <optional>

#include "machine/controller_settings.h"
#include "machine/grbl_codes.h"
#include "machine/grbl_parser.h"
#include "machine/grbl_status.h"
#include "machine/motion_planner.h"
#include "machine/simulated_face.h"
#include <vector>

namespace hanko {

// A GRBL 1.1 compatible controller without a machine, so that everything can
// be tried and tested without an engraver. It takes the host's bytes through
// receive() and answers through reply(). Homing is enabled ($22=1), so like a
// real GRBL it starts locked until "$H" (or "$X").
//
// Instant mode answers every line at once. Real-time mode plays each move for
// as long as GRBL's planner would take over it (with the settings $11,
// $100..$122: speed through corners, look-ahead over the moves it holds) and,
// like GRBL, answers "ok" as soon as a move fits into its 15-block buffer. Like GRBL it has a 128-byte receive buffer: bytes
// beyond it are lost, and counted, so that a test sees a host that overflows it.
// "?" answers a status report, "!" holds the motion and "~" resumes it; like
// GRBL it acts on the bytes of 0x80 and above at once wherever they stand
// (the safety door, the overrides, spindle stop, coolant), and lines are read
// by the one G-code reader, so it answers them as GRBL does.
class GrblSimulator : public QObject {
    Q_OBJECT
public:
    explicit GrblSimulator(bool realTime = false, QObject *parent = nullptr);

    // Sends the start-up banner, as a controller does when the port opens.
    void powerOn();
    void receive(const QByteArray &bytes);

    // What a test may look at.
    double machineX() const { return mpos_[0]; }
    double machineY() const { return mpos_[1]; }
    double machineZ() const { return mpos_[2]; }
    double workX() const { return mpos_[0] - workOffset(0); }
    double workY() const { return mpos_[1] - workOffset(1); }
    double workZ() const { return mpos_[2] - workOffset(2); }
    bool alarmed() const { return alarm_; }
    // The lowest machine Z a move has reached so far: how deep the tool cut.
    double lowestMachineZ() const { return lowestZ_; }
    bool spindleOn() const { return parser_.spindle() != SpindleMode::Off; }
    double spindleSpeed() const { return parser_.spindleSpeed(); }
    // The overrides in percent, as "Ov:" reports them.
    int feedOverride() const { return feedOverride_; }
    int rapidOverride() const { return rapidOverride_; }
    int spindleOverride() const { return spindleOverride_; }
    bool doorOpened() const { return door_; }
    bool coolantToggled() const { return coolantToggled_; }
    // The modes and offsets in force (what "$G" and "$#" report).
    const GrblParser &parser() const { return parser_; }
    int linesExecuted() const { return executed_; }
    int resets() const { return resets_; }
    bool busy() const { return !moves_.isEmpty(); }
    bool held() const { return hold_; }
    bool homing() const { return homing_; }
    // Stopped by "M0" until "~".
    bool programPaused() const { return programPaused_; }
    // Bytes lost because the receive buffer was full.
    int rxOverflows() const { return rxOverflows_; }
    // The most bytes the receive buffer held at once.
    int rxPeak() const { return rxPeak_; }
    // Seconds of motion played so far (real-time mode).
    double motionSeconds() const { return motionSeconds_; }
    // Changes a setting as "$N=V" would (tests); true when N is a setting.
    bool setSetting(int key, const QByteArray &value);

    // Laser mode ($32=1), as GRBL runs it: only G1, G2 and G3 burn; under M4
    // the power follows the speed over the programmed feed, and nothing burns
    // at rest; a hold, a pause and a reset turn the laser off.
    bool laserMode() const;
    // The output now in S units (the spindle override applied): 0 when nothing burns.
    double laserOutput() const;
    // Every move the controller took in laser mode, in order, with the S it runs at.
    struct LaserMove {
        double from[3];
        double to[3];
        double power; // 0: the laser stays off through the move
        bool rapid;
        bool dynamicPower; // M4
    };
    const QList<LaserMove> &laserMoves() const { return laserMoves_; }
    // The material's face the probe touches and the tool cuts into; a
    // contact is the tool tip at or below it.
    void setFace(const SimulatedFace &face) { face_ = face; }
    const SimulatedFace &face() const { return face_; }
    // The last probe cycle's machine position and whether it touched ("$#").
    const double *probePosition() const { return probePosition_; }
    bool probeSucceeded() const { return probeSucceeded_; }
    // Every finished move that went below the face, at its deepest point
    // (found exactly, not sampled): the depth actually cut.
    const std::vector<CutDepthSample> &cutDepths() const { return cutDepths_; }
    // The deepest of them (0 when nothing went below the face).
    double deepestCut() const;

    static constexpr int kPlannerBlocks = kGrblPlannerBlocks;
    static constexpr double kHomingSeconds = 2.0;
    static constexpr int kRxBuffer = 128;

signals:
    void reply(const QByteArray &bytes);

private:
    struct Move {
        double seconds;
        double target[3];
        std::optional<PlannerBlock> block; // a planned move (not homing or a dwell)
        double power = 0;                  // laser mode: the S it burns at
        bool dynamicPower = false;
        double programmedRate = 0; // mm/s: M4's power is the speed's share of it
    };
    void recordLaserMove(const BlockEffect::Move &m);
    // The speed (mm/s) of the move in motion, seconds after it started.
    double headSpeed(double seconds) const;
    void softReset();
    // Whether a hold has braked to rest ("Hold:0"; "Hold:1" while braking).
    bool holdComplete() const;
    void pump();
    // Returns false when the line must wait for the planner (nothing answered yet).
    bool executeLine(const QByteArray &raw);
    // A line's outcome: accepted, held back until the planner has room, or refused.
    struct Status {
        enum Kind { Accepted, Waiting, Refused } kind = Accepted;
        GrblError error{};
    };
    static Status refused(GrblError e) { return {Status::Refused, e}; }
    static Status waiting() { return {Status::Waiting, {}}; }
    Status gcode(const GrblBlock &block);
    void realtime(unsigned char c);
    void holdMotion();
    double workOffset(int axis) const;
    Status dollar(const QByteArray &block);
    void queueMove(double seconds, const double target[3], std::optional<PlannerBlock> block = std::nullopt);
    // Times the move in motion from the moves behind it, as the planner would.
    void planHead();
    ControllerSettings timing() const;
    void moveDone();
    void scheduleMove();
    int rxBytes() const;
    void position(double out[3]) const;
    void stepPosition(double out[3]) const;
    void say(const QByteArray &text) { emit reply(text + "\r\n"); }
    QByteArray settingsText() const;
    QByteArray statusReport();

    // G38.x: the move runs until the probe's state changes, then the result
    // is reported and the line answered.
    struct ProbeCycle {
        double end[3];
        bool contact;
        bool noError;
    };
    void startProbe(const BlockEffect::Move &move, MotionMode mode);
    void finishProbe();
    bool probeTriggered(const double at[3], bool away) const;
    QByteArray probeReport() const;
    void noteCut(const double from[3], const double to[3]);
    SimulatedFace face_;
    std::optional<ProbeCycle> probeCycle_;
    double probePosition_[3] = {0, 0, 0};
    bool probeSucceeded_ = false;
    std::vector<CutDepthSample> cutDepths_;

    bool realTime_;
    QByteArray input_;
    QList<QByteArray> lines_; // complete lines not yet taken (the serial buffer)
    std::optional<QByteArray> waiting_; // taken, waiting for the planner (or the end of the motion)
    QList<Move> moves_;
    QTimer moveTimer_;
    QElapsedTimer clock_;
    double moveStartMs_ = 0; // when the first move of moves_ started (clock_ ms)
    double heldAtMs_ = 0;   // the motion's clock stands still from here on while held
    double holdDoneMs_ = 0; // when a hold's braking ends
    bool hold_ = false;
    bool reportOwed_ = false; // "?" during homing
    int rxOverflows_ = 0;
    int rxPeak_ = 0;
    int reports_ = 0;
    double reportedWco_[3] = {0, 0, 0}; // the work offset the last WCO field gave
    double motionSeconds_ = 0;
    double headEntrySqr_ = 0; // the square of the speed the move in motion started at
    double headExitSqr_ = 0;  // and of the speed it is planned to leave at
    QMap<int, QByteArray> settings_;

    double mpos_[3] = {0, 0, 0};   // where the tool is (last finished move)
    double target_[3] = {0, 0, 0}; // where the planned moves end
    GrblParser parser_;
    double lowestZ_ = 0;
    bool programPaused_ = false;
    bool door_ = false;
    bool coolantToggled_ = false;
    bool overridesChanged_ = false;
    int feedOverride_ = 100;
    int rapidOverride_ = 100;
    int spindleOverride_ = 100;
    bool alarm_ = true;
    bool homing_ = false;
    int executed_ = 0;
    int resets_ = 0;
    QList<LaserMove> laserMoves_;
};

} // namespace hanko
