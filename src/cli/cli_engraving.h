#pragma once
#include <QString>
#include <initializer_list>
#include <optional>

#include "cli/cli_arguments.h"
#include "nc/nc_settings.h"

namespace hanko {
struct SealDesign;
}

namespace hanko::cli {

// How hanko estimate reckons the time.
enum class EstimateModel { Simple, Planner };

// The engraving options that nc, simulate, check, estimate and stream share; each
// command takes the ones that apply to it.
enum class EngravingOption {
    Tool,
    Diameter,
    Angle,
    Mirror,
    DepthMain,
    DepthContour,
    FeedMain,
    FeedContour,
    FeedReturn,
    Spindle,
    Reciprocate,
    Compensate,
    Acceleration,
    Model,
    ControllerListing,
};

// What those options say, the rest the defaults.
struct EngravingOptions {
    NcSettings nc;                      // the panel's defaults where not given
    QString tool;                       // --tool as given; empty: the setting nc/tool
    bool diameterGiven = false;         // else the design's material gives it
    std::optional<double> acceleration; // --accel, mm/s²
    EstimateModel model = EstimateModel::Simple;
    QString controllerListing; // --settings: a "$$" listing

    // The tool of --tool, or without it the setting nc/tool, into nc.tool; false
    // after printing "hanko COMMAND: nc/tool: …" to stderr.
    bool takeTool(const char *command);
    // Without --diameter the design is engraved at its material's size.
    void fitDiameter(const SealDesign &design);
};

// Adds the options of WHICH to the parser, each value checked as it is read into OPTIONS.
void addEngravingOptions(ArgumentParser &parser, EngravingOptions &options,
                         std::initializer_list<EngravingOption> which);

} // namespace hanko::cli
