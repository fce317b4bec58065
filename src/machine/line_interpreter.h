#pragma once
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

namespace hanko {

// Time in seconds of a straight move of d mm at feed mm/min (none at a
// negative feed, which the controller refuses), accelerating and
// braking at a mm/s²: a triangle when the move is too short to reach the feed,
// else a trapezoid.
double segmentTime(double d, double feed, double a = 500.0);

// Reads the program's lines one at a time as the machine window does, to draw
// the tool path and to estimate the time. Only X, Y, Z and F are looked at,
// outside comments and system lines.
struct LineInterpreter {
    double px1 = 0, py1 = 0, pz1 = 0; // position after the line (mm)
    double px0 = 0, py0 = 0, pz0 = 0; // position before it
    double f1 = 200;                  // modal feed (mm/min)
    double f2 = 200;                  // feed the line is timed at
    double f0 = 0;                    // the line's time (s)
    double a = 500;                   // acceleration (mm/s²)
    quint32 colour = 0xFF00FF00;      // stroke colour of the path, set by comment lines
    bool mirror = false;              // "左右反転": negate X
    // A laser program: G1 moves burn at the S in force while the laser is on;
    // maxS is full power, for the shade they are drawn in.
    bool laser = false;
    double maxS = 1000;
    double s = 0;            // the S in force
    bool linear = false;     // G1 in force (G0 never burns)
    bool beamOn = false;     // M3 or M4 in force

    // Interprets one line with the controller's reader; throws HankoError when it
    // cannot read a number in it.
    void step(const QString &s);
    // Whether the line just interpreted cuts (the tool below the surface).
    bool cutting() const { return pz1 < 0; }
    // Whether the line just interpreted burns (a laser program's G1 with power).
    bool burning() const { return laser && linear && beamOn && s > 0; }
};

// How the path is laid on the square path bitmap.
struct PathView {
    double sizeMm = 18;  // "表示サイズｍｍ"; 0 draws as 10
    double angleDeg = 0; // "彫刻角度"
};

// Where a point of the work (mm) lies on a square path bitmap of the side
// given: through the pixel's centre.
QPointF pathPoint(double x, double y, int side, const PathView &view);

// Makes the interpreter draw a laser program's burns (when the lines are one).
void laserView(LineInterpreter &in, const QStringList &lines);

// Draws the segment just interpreted (when it cuts, or burns) on the path bitmap.
void drawSegment(QImage &path, const LineInterpreter &in, const PathView &view);

// The preview's dry run: the total time in seconds at the acceleration a
// (mm/s²); draws on path when given.
double estimateProgram(const QStringList &lines, QImage *path = nullptr, const PathView &view = {},
                       bool mirror = false, double a = 500.0);

// "M分S秒": whole minutes and the seconds rounded (60 mod 60 is 0, as ever).
QString durationText(double seconds);
// "彫刻時間：M分S秒 " (the preview's status line): the planned total.
QString estimateText(double totalSeconds);
// The total as the hidden field keeps it (general format, up to 15 digits).
QString totalText(double totalSeconds);
// "P%完了　経過時間：M分S秒 残り時間：M分S秒" from the estimated total, the
// theoretical time of the lines sent and the elapsed time (all seconds).
QString progressText(double total, double riron, double zissoku);
// The same line for a running job from the planned total, the planned time of
// the motion done and the elapsed time (all seconds): the share is the motion
// done, the remaining time the planned rest times pace (how many seconds the
// job has taken for each planned one, when it runs slower than planned). A job
// whose motion is all done shows 100 % and no time left.
QString plannedProgressText(double total, double done, double elapsed, double pace = 1);

} // namespace hanko
