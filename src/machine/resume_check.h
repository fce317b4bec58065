#pragma once
#include <QStringList>
#include <array>
#include <optional>

#include "machine/job_record.h"

namespace hanko {

// What the controller says of itself now, for going on with a broken-off job.
struct ControllerNow {
    bool alarmed = false;                         // it takes no G-code until homed
    std::optional<std::array<double, 3>> machine; // its machine position, from its last status report
};

// How a broken-off job goes on: the lines before program.mid(start).
struct ResumeStart {
    QStringList preamble;
    bool homes = false; // the preamble homes and makes the job's frame again
};

// The one rule for going on with a job from its record. When the controller
// kept its position (the job was stopped at rest, it has not raised an alarm
// since and stands where the job stopped), the job's work offset is laid again
// over the machine position, without homing. Otherwise homing makes the job's
// frame again, when the job ran in one (homed, maybe mounted) and mayHome.
// Throws HankoError with the reason when neither works.
ResumeStart planResume(const QStringList &program, int start, const JobRecord &record, const ControllerNow &now,
                       bool mayHome);

} // namespace hanko
