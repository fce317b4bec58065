#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "machine/origin_file.h"

namespace hanko {

// The coordinates a job runs in: after homing, either the controller's own
// (no G92) or those of a material mounted with an origin (G92 right after
// homing). Both can be made again after a reset by homing (and the same G92).
struct JobFrame {
    std::optional<Origin> mounted;
    bool operator==(const JobFrame &o) const;
};

// What a program job leaves in the program's folder so that a broken-off job
// can go on in the same place, even after the program itself ended.
struct JobRecord {
    QString program;                // the program file, when the job came from one
    QString digest;                 // of the program's lines: the record belongs to that program
    int lines = 0;                  // lines of the program
    std::optional<JobFrame> frame;  // nullopt: the job ran in coordinates that cannot be made again
    int done = 0;                   // last line surely finished (1-based; 0: none)
    int cutting = 0;                // line being cut, where to go on (1-based; 0: the job completed)
    // The job was stopped with the motion at rest before the reset: the
    // controller kept its position (unless it lost it since: an alarm, a
    // power cycle). Otherwise the position counts as lost.
    bool positionKept = false;
    std::optional<std::array<double, 3>> machine; // machine position where it stopped
    std::optional<std::array<double, 3>> offset;  // the job's work offset (machine minus work position)
};

// dataDir() + "/lastjob.txt"
QString jobRecordPath();
// A short fingerprint of the program's lines (hex).
QString programDigest(const QStringList &program);
// Throws HankoError when the file cannot be written (the old one is kept).
void saveJobRecord(const JobRecord &record);
// nullopt when there is none; throws HankoError when it does not read.
std::optional<JobRecord> loadJobRecord();

// What the controller's coordinates mean now, as far as the lines sent to it
// tell: a reset forgets G92 (and, during motion, the position), homing sets
// the position, a G92 right after homing mounts.
class FrameTracker {
public:
    // A fresh connection: the controller was reset or powered up.
    void connected() { *this = FrameTracker{}; }
    void reset() { homed_ = false; justHomed_ = false; mounted_.reset(); other_ = false; }
    // Lines the controller accepted, in order.
    void accepted(const QString &line);
    // The controller's offsets were set (not by a mounting line) to those
    // that homing and mounting with this origin give: the frame counts as
    // mounted with it. False, and nothing changes, when not homed.
    bool remounted(const Origin &origin);
    // nullopt when the coordinates cannot be made again.
    std::optional<JobFrame> frame() const;
    // The frame after these lines are accepted (a preamble), without changing this one.
    std::optional<JobFrame> after(const QStringList &lines) const;

private:
    bool homed_ = false;
    bool justHomed_ = false; // nothing but homing since: the tool is at home
    std::optional<Origin> mounted_;
    bool other_ = false;     // an offset we cannot make again
};

} // namespace hanko
