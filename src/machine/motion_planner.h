#pragma once
#include <QStringList>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "machine/controller_settings.h"
#include "machine/grbl_parser.h"

namespace hanko {

// How long the controller takes over a program, by GRBL 1.1's rules: speed
// carried through junctions (junction deviation), each axis's maximum rate
// and acceleration projected on the move, look-ahead over the planner's
// blocks, trapezoid or triangle profiles, rapids at the maximum rate, dwells.

// The planner holds this many moves, the one in motion included.
constexpr int kPlannerLookAhead = 15;

// One straight move as the planner holds it (mm, mm/s, mm/s²).
struct PlannerBlock {
    double mm = 0;
    double unit[3] = {0, 0, 0};
    double nominal = 0;     // the speed it runs at when nothing holds it back
    double accel = 0;       // along the move
    double maxEntrySqr = 0; // the square of the fastest speed it may start at
};

// The block of a move between two points (machine coordinates, mm) at feed
// mm/min (rapid: at the axes' maximum rate). previous is the move before it in
// the planner, or null when the planner is empty: then it starts from rest.
// Empty when the move rounds to no step.
std::optional<PlannerBlock> planMove(const double from[3], const double to[3], double feed, bool rapid,
                                     const PlannerBlock *previous, const ControllerSettings &s);

// Seconds of a move of mm entered at the square of v0, left at the square of
// v1, accelerating and braking at a towards its nominal speed.
double profileSeconds(double mm, double v0Sqr, double v1Sqr, double nominalSqr, double a);

// The first of n blocks in the planner, entered at the square of entry: its
// seconds, and (in exitSqr) the square of the speed it leaves at, planned so
// that the last block of the n stops.
double headSeconds(const PlannerBlock *blocks, std::size_t n, double entrySqr, double &exitSqr);

// The controller's time for every line of a program (seconds, one per line),
// with the planner kept full as a fast stream keeps it: from what each line
// does, as the G-code reader tells, or from the lines themselves.
// In laser mode (s.laserMode) a power change carried by a motion does not stop it.
// The lines' own moves start where the tool stands: at the program's origin
// unless a position (work coordinates, mm, as the controller reports it) is given.
std::vector<double> plannedEffectTimes(const std::vector<BlockEffect> &effects, const ControllerSettings &s = {});
std::vector<double> plannedLineTimes(const QStringList &lines, const ControllerSettings &s = {},
                                     const std::array<double, 3> &from = {0, 0, 0});
double plannedTotal(const QStringList &lines, const ControllerSettings &s = {},
                    const std::array<double, 3> &from = {0, 0, 0});

} // namespace hanko
