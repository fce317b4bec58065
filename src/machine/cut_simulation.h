#pragma once
#include <QImage>
#include <QStringList>
#include <vector>

#include "document/seal_document.h"
#include "machine/face_map.h"
#include "nc/cutting_tool.h"
#include "nc/nc_settings.h"

namespace hanko {

// Height-map cells along each side of a design pixel: 40 a millimetre at a
// framed design's 20 pixels a millimetre.
constexpr int kSimCellsPerPixel = 2;

// The material face as the tool leaves it: how deep below the surface each
// cell is cut (mm), row-major.
class HeightMap {
public:
    HeightMap() = default;
    HeightMap(int cols, int rows) : cols_(cols), rows_(rows), depth_(static_cast<size_t>(cols) * rows, 0.0f) {}

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    float depth(int i, int j) const { return depth_[static_cast<size_t>(j) * cols_ + i]; }
    bool cut(int i, int j) const { return depth(i, j) > 0; }

    // The tool's tip at depth mm below the surface, moving from a to b (in
    // cells, the map's top-left corner at 0, 0): every cell whose centre it
    // passes within reach is cut as deep as the tool's shape goes there.
    void sweep(double ax, double ay, double bx, double by, double depth, const CuttingTool &tool, double cellMm);
    // Adds the depths of from's rows (a map of the same size) to this one's and clears them there:
    // burns add up where a tool's cuts do not.
    void addRows(HeightMap &from, int firstRow, int lastRow);

private:
    int cols_ = 0, rows_ = 0;
    std::vector<float> depth_;
};

// A connected spot where the cut misses the design.
struct CutSpot {
    double areaMm2 = 0;
    // Its cell nearest its centre of mass, on the design raster (pixels) and
    // in mm from the face's centre, x to the right, y up, as drawn.
    double col = 0, row = 0;
    double xMm = 0, yMm = 0;
};

struct CutReport {
    double overCutMm2 = 0;      // "削りすぎ": cut where the design stands
    double leftStandingMm2 = 0; // "削り残し": standing where the design is cut
    std::vector<CutSpot> overCut, leftStanding; // the largest spots, largest first
    // The share of the material's design pixels whose predicted print equals the design's own.
    double agreement = 1;
};

// How deep the tool went below the real face where the program meant one
// depth (its main or contour depth): the figures of one depth of the program.
struct CutDepthLevel {
    double intendedMm = 0;
    double lowestMm = 0, highestMm = 0; // the least and most depth actually cut
    double spreadMm() const { return highestMm - lowestMm; }
};

// The material's face as it really stands under the program, and the face map
// the program was made to follow (none: it takes the face as flat at Z 0).
struct StockFace {
    FaceMap real;
    const FaceMap *followed = nullptr;
};

// What a program does to a design's material.
struct CutSimulation {
    int W = 0, H = 0;    // the design's side
    double pixelMm = 0;  // mm a design pixel
    HeightMap face;      // kSimCellsPerPixel cells a pixel each way, the whole W x H raster
    std::vector<uint8_t> material, intended, predicted; // per design pixel, row-major: on the face; prints by the design; prints after the cut
    CutReport report;
    // With a stock face only: the depth actually cut, each depth the program
    // means, from the shallowest.
    std::vector<CutDepthLevel> depths;

    double cellMm() const { return pixelMm / kSimCellsPerPixel; }
};

// Replays the program with the machine window's line interpreter into the
// height map of the design's material, each move below the surface sweeping
// the tool of s. s gives what the program was made with: the diameter as
// typed (the frameless adjustment is applied here as the program did), angle
// and mirror. Throws HankoError for a line it cannot read, a cut deeper than
// 50 mm, or bad settings.
// With a stock face, the tool cuts below the real face, not below Z 0.
CutSimulation simulateCut(const QStringList &program, const SealDesign &design, const NcSettings &s,
                          const StockFace *stock = nullptr);

// Fills sim's material, intended and predicted planes from its face and the
// design, and its report. What the design prints: its impression, or with
// lettersStand (a stamp) its strokes and frame.
void predictPrint(CutSimulation &sim, const SealDesign &design, bool lettersStand);

// The predicted impression in the form of impressionImage(): red on white,
// the margin cut off.
QImage predictedImpression(const CutSimulation &sim);
// The carved face shaded as a relief lit from the top left, the margin cut off
// (kSimCellsPerPixel times the impression's side).
QImage reliefImage(const CutSimulation &sim);
// The design's own impression, pale, with the over-cut cells in blue and the
// cells left standing in green; the relief's size.
QImage differenceImage(const CutSimulation &sim);

constexpr uint32_t kOverCutColour = 0xFF0050FFu;
constexpr uint32_t kLeftStandingColour = 0xFF00A000u;

// "削りすぎ 0.123 mm²", "削り残し …", "一致 …" and the spots, one a line.
QStringList reportLines(const CutReport &report);
// "深さ 0.650 mm: 実際 0.552～0.748 mm（差 0.196 mm）", one a depth.
QStringList depthLines(const std::vector<CutDepthLevel> &depths);

} // namespace hanko
