#pragma once
#include <QObject>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "machine/face_map.h"
#include "machine/origin_file.h"
#include "machine/streamer.h"

namespace hanko {

class MachineSession;

// How the probe goes about it (mm, mm/min; work Z 0 is the face the origin declares).
struct ProbeSettings {
    double seekFeed = 100;     // the first approach
    double touchFeed = 20;     // the touch that measures, after backing off
    double backOffMm = 0.5;    // between the two
    double maxBelowFaceMm = 2; // no probe goes deeper than this below the expected face
    double plateMm = 0;        // touch plate under the bit at the touch-off (0: the face itself)
    double foilMm = 0;         // foil that stays on a face that conducts no current, at every touch
    double clearanceMm = 3;    // travel height above the highest point found so far
    double marginMm = 1.5;     // the grid's distance from the material's edge
};

// The material the grid lies on and how many points it has (0: 3 × 3 up to
// 15 mm, 5 × 5 above).
struct FaceArea {
    double sizeMm = 10; // diameter, or the side of a square
    bool square = false;
    int rows = 0;
    int columns = 0;
};

// The grid's columns (X) and rows (Y) in work coordinates, inside the round
// outline or the square less the margin. Throws HankoError when the material
// leaves no room for it or the counts are out of 2..15.
std::pair<std::vector<double>, std::vector<double>> faceGrid(const FaceArea &area, double marginMm);

// "[PRB:x,y,z:s]": the machine position and whether it touched; nullopt for other lines.
struct ProbeReport {
    std::array<double, 3> machine{};
    bool touched = false;
};
std::optional<ProbeReport> parseProbeReport(const QString &line);

// Probing over a connected session, the same for the window and the command
// line: the touch-off that sets work Z 0 on the face (and keeps the frame
// reproducible by homing and mounting with the new origin), and the map of
// the face's heights. Lines go through the session's streamer, one short
// stream at a time, so nothing follows a probe that raised an alarm.
class FaceProbe : public QObject {
    Q_OBJECT
public:
    explicit FaceProbe(MachineSession &session, QObject *parent = nullptr);

    // Each returns false, after failed(), when it cannot start: no link, busy,
    // in alarm, or the material is not mounted in a known frame.
    bool touchOff(const ProbeSettings &settings);
    bool mapFace(const ProbeSettings &settings, const FaceArea &area);
    bool touchOffAndMap(const ProbeSettings &settings, const FaceArea &area);
    bool running() const { return running_; }
    // Stops the machine as a stopped job does; no map is kept.
    void stop();

signals:
    void progress(const QString &text);
    // The new origin is in force, saved and counted as mounted.
    void touchedOff(const hanko::Origin &origin);
    // The map is saved (faceMapPath()).
    void mapped(const hanko::FaceMap &map);
    // All that was asked is done.
    void succeeded();
    void failed(const QString &message);

private:
    struct Step {
        QStringList lines;
        std::function<void()> then;
    };
    bool begin(const ProbeSettings &settings);
    void queue(QStringList lines, std::function<void()> then = {});
    void next();
    void onReceived(const QString &line);
    void onFinished(const StreamResult &result);
    void fail(const QString &message);
    void queueOffsets();
    void queueTouchOff();
    void queueMap();
    // Carries the map of the mount over to the origin a touch-off found.
    void keepMapFor(const Origin &next);
    void queuePoint(std::size_t index);
    // A fast approach, a back-off and a slow touch; `touched` gets the contact's work Z.
    void queueTouch(const std::function<void(double)> &touched);
    double homeWorkZ() const;
    static QString mm(double v);

    MachineSession &session_;
    ProbeSettings settings_;
    FaceArea area_;
    bool map_ = false;
    bool running_ = false;
    std::deque<Step> steps_;
    std::function<void()> then_;
    Origin origin_;
    std::optional<ProbeReport> probe_;
    std::optional<std::array<double, 3>> g54_, g92_;
    double tlo_ = 0;
    bool offsetsListed_ = false; // the last line was "$#"'s tool length
    double wcoZ_ = 0;
    // The map under way.
    std::vector<double> xs_, ys_, heights_;
    std::vector<std::pair<int, int>> order_; // row, column
    double highest_ = 0;
    double travel_ = 0;
    QMetaObject::Connection received_, finished_;
};

} // namespace hanko
