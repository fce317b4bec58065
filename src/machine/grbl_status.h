#pragma once
#include <QString>
#include <array>
#include <optional>

namespace hanko {

// Blocks in GRBL's planner (its "$I" reports it; 15 on the common boards).
constexpr int kGrblPlannerBlocks = 15;

// The controller's state as its status report names it.
enum class MachineState { Idle, Run, Hold, Jog, Alarm, Door, Check, Home, Sleep };

// One real-time status report ("<Idle|MPos:…|FS:…>" of GRBL 1.1 or
// "<Idle,MPos:…,WPos:…>" of GRBL 0.9). Fields the report did not carry stay empty.
struct StatusReport {
    using Axes = std::array<double, 3>;
    MachineState state = MachineState::Idle;
    int subState = -1; // "Hold:1", "Door:2"
    std::optional<Axes> mpos, wpos, wco;
    std::optional<double> feed, spindle;
    std::optional<int> plannerFree, rxFree; // "Bf:" blocks and bytes available
    std::optional<int> lineNumber;          // "Ln:"
};

// nullopt for a line that is not a status report.
std::optional<StatusReport> parseStatusReport(const QString &line);

// Whether the machine is not moving and will not move by itself: nothing is
// planned or running (an alarm and the check mode count as at rest).
bool atRest(MachineState state);

// Japanese name of a state for the status line.
QString stateText(MachineState state);

// Keeps what the reports say across reports: GRBL sends the work coordinate
// offset only now and then, so the work position needs the last one seen.
class StatusTracker {
public:
    void take(const StatusReport &report);
    const std::optional<StatusReport> &last() const { return last_; }
    // The tool's work position, when the reports allow it.
    std::optional<StatusReport::Axes> workPosition() const;
    // The machine position of the last report, when it gave one.
    std::optional<StatusReport::Axes> machinePosition() const { return last_ ? last_->mpos : std::nullopt; }
    // The last work coordinate offset reported (it may predate the last report).
    const std::optional<StatusReport::Axes> &workOffset() const { return wco_; }
    void clear() { *this = StatusTracker{}; }

private:
    std::optional<StatusReport> last_;
    std::optional<StatusReport::Axes> wco_;
};

// "待機中 X1.250 Y-0.300 Z1.000": the state and work position for a status line.
QString statusText(const StatusTracker &tracker);

} // namespace hanko
