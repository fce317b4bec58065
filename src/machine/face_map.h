#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "machine/origin_file.h"

namespace hanko {

// The material's face as probed: its height (mm, work Z, 0 is the surface the
// origin declares) at the points of a grid, in the job's frame (work X/Y, the
// seal's centre at 0, 0). Columns run in X, rows in Y, both ascending.
struct FaceMap {
    std::vector<double> xs;        // the columns' X, ascending
    std::vector<double> ys;        // the rows' Y, ascending
    std::vector<double> heights;   // row-major: heights[row * xs.size() + col]
    // The mounted origin the map was measured in; a map is meaningless in
    // another frame.
    Origin frame;
    QDateTime measured;

    int columns() const { return static_cast<int>(xs.size()); }
    int rows() const { return static_cast<int>(ys.size()); }
    double height(int row, int col) const { return heights[static_cast<size_t>(row) * xs.size() + col]; }
    bool empty() const { return heights.empty(); }

    // The face's height at (x, y): bilinear inside the grid; outside, the
    // edge cell's plane carried on, so a tilted face stays tilted in the
    // margin the grid keeps from the material's edge.
    double heightAt(double x, double y) const;
    double lowest() const;
    double highest() const;
    double spread() const { return highest() - lowest(); }
    // The steepest slope of the plane that fits the points best, in degrees.
    double tiltDegrees() const;
};

// The file a user can read: a header naming the frame and the date, then one
// "X Y Z" line a point, rows from the lowest Y, each from the lowest X.
QByteArray faceMapText(const FaceMap &map);

// Throws HankoError naming the line that is wrong: not a face map, a missing
// or foreign field, a point that does not read, one repeated, out of order or
// missing from the grid.
FaceMap readFaceMap(const QByteArray &text);
FaceMap loadFaceMap(const QString &path);

// Throws HankoError when the map does not fit the material: a point outside
// the face (a round one of the diameter, or the square of that side), or a
// spread larger than the main depth (the probe touched something else, or the
// material sits too crooked to be engraved).
void checkFaceMapFits(const FaceMap &map, double materialMm, bool square, double mainDepthMm);

// Whether the map was measured in the frame of this mounted origin (the
// same numbers, however written).
bool faceMapBelongsTo(const FaceMap &map, const Origin &frame);

// dataDir() + "/facemap.txt": the map of the current mount, beside the origin.
QString faceMapPath();
// Throws HankoError when it cannot be written (an old file is then kept).
void saveFaceMap(const FaceMap &map);
// The kept map when there is one and it belongs to this frame; nullopt
// otherwise (no map, another mount). Throws HankoError when the file does not read.
std::optional<FaceMap> loadFaceMapFor(const Origin &frame);
// Forgets the kept map (the material was mounted again).
void forgetFaceMap();

} // namespace hanko
