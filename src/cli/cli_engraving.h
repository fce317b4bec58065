#pragma once
#include <QString>
#include <initializer_list>
#include <optional>

#include "cli/cli_arguments.h"
#include "document/seal_document.h"
#include "nc/nc_settings.h"

namespace hanko::cli {

// How hanko estimate reckons the time.
enum class EstimateModel { Simple, Planner };

// The engraving options that nc, simulate, check, estimate and stream share; each
// command takes the ones that apply to it.
enum class EngravingOption {
    Tool,
    ContourTool,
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

    // The settings for the design file at PATH, read into DOC: with WITH_TOOL the tool of
    // --tool or else of the setting nc/tool, and without --diameter the design's material
    // size. nullopt after printing "hanko COMMAND: …" to stderr.
    std::optional<NcSettings> settingsFor(const char *command, const QString &path, SealDocument &doc,
                                          bool withTool) const;
};

// Adds the options of WHICH to the parser, each value checked as it is read into OPTIONS.
void addEngravingOptions(ArgumentParser &parser, EngravingOptions &options,
                         std::initializer_list<EngravingOption> which);

} // namespace hanko::cli
