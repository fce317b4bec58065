#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "document/plane.h"
#include "nc/nc_settings.h"

// The run mechanics shared by the main and the contour pass: geometry,
// working planes, block order, legs and the optional return pass.
namespace hanko::carving {

constexpr int kMargin = 20; // yohaku: pixels round the seal face

enum class Dir : uint8_t { None, XF, XR, YF, YR };

struct Move {
    int dx = 0, dy = 0;
    Dir dir = Dir::None; // None: no move applies
};

// Millimetres per pixel and the rotation, from the settings in force.
struct Geometry {
    int W = 0, H = 0;
    double stpx = 0, stpy = 0, sc = 0, cc = 0;

    // Unrotated centre of a cell, in the formula's order.
    double cellX(int col) const { return (col - W / 2.0 + 0.5) * stpx; }
    double cellY(int row) const { return (row - H / 2.0 + 0.5) * stpy; }
    // "X<x> Y<y>" of the rotated point.
    QString pointText(double tx, double ty) const;
};

// Throws HankoError when the diameter or the angle is not a number.
Geometry geometry(int W, int H, const NcSettings &s);

// RGBC2 (remaining) and RGBC3 (carvable), row-major W x H. Only rows
// 1..H-2 and columns 1..W-2 are ever set, so the zero border ends every scan.
class WorkPlanes {
public:
    enum class Outline { Keep, Drop, Only };
    WorkPlanes(const BytePlane &hori, int W, int H, Outline outline);

    int width() const { return W_; }
    int height() const { return H_; }
    bool uncut(int c, int r) const { return remaining_[idx(c, r)] != 0; }
    bool cut(int c, int r) const { return carvable_[idx(c, r)] != 0 && remaining_[idx(c, r)] == 0; }
    void clear(int c, int r) { remaining_[idx(c, r)] = 0; }

private:
    size_t idx(int c, int r) const { return static_cast<size_t>(r) * W_ + c; }
    int W_, H_;
    std::vector<uint8_t> remaining_, carvable_;
};

// Shared rule steps (c, r = current cell).
// x > 1 with (c + sign*x) uncut, x the first offset at which the cell is not cut; 0 otherwise.
int jumpOverCut(const WorkPlanes &p, int c, int r, int sign);
// The first x, walking over cut cells (c + sign*x, r), whose cell below is uncut; 0 otherwise.
int jumpToRowBelow(const WorkPlanes &p, int c, int r, int sign);

using Rules = Move (*)(const WorkPlanes &, int c, int r);

struct PassTexts {
    QString runComment;    // "(1honbori-1)"
    QString returnComment; // "(2honbori-2)"
    QString plunge;        // "G01 Z-<depth> F<feed>"
    QString returnFeed;
    bool reciprocate = false;

    PassTexts(const char *run, const char *back, const QString &depth, const QString &feed, const NcSettings &s)
        : runComment(QString::fromLatin1(run)), returnComment(QString::fromLatin1(back)),
          plunge(QStringLiteral("G01 Z-") + depth + QStringLiteral(" F") + feed), returnFeed(s.feedReturn),
          reciprocate(s.reciprocate)
    {
    }
};

// Runs the 25-block loop and appends every run to program.
void carve(WorkPlanes &planes, const Geometry &g, const PassTexts &texts, Rules next, QStringList &program);

} // namespace hanko::carving
