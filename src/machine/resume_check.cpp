#include "machine/resume_check.h"

#include <cmath>

#include "base/hanko_error.h"
#include "machine/resume_program.h"
#include "nc/nc_number.h"

namespace hanko {

namespace {
// GRBL reports positions to the micrometre: the same steps read the same.
bool samePlace(const std::array<double, 3> &a, const std::array<double, 3> &b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 0.0015)
            return false;
    return true;
}
} // namespace

ResumeStart planResume(const QStringList &program, int start, const JobRecord &record, const ControllerNow &now,
                       bool mayHome)
{
    const bool stillThere = record.positionKept && !now.alarmed && now.machine &&
                            (!record.machine || samePlace(*record.machine, *now.machine));
    // The machine's own coordinates need nothing laid over them; a mounted
    // or unknown frame needs the offset the job ran with.
    const bool plainFrame = record.frame && !record.frame->mounted;
    if (stillThere && (record.offset || plainFrame)) {
        ResumeStart r;
        if (record.offset) {
            // G92 names the work position of where the tool stands now.
            QStringList axes;
            const char *const names[3] = {"X", "Y", "Z"};
            for (size_t i = 0; i < 3; ++i)
                axes << QLatin1String(names[i]) + ncNumber((*now.machine)[i] - (*record.offset)[i]);
            r.preamble << QStringLiteral("G92 ") + axes.join(QLatin1Char(' '));
        }
        r.preamble += resumePreamble(program, start, std::nullopt, false);
        return r;
    }
    if (!record.frame)
        throw HankoError(QStringLiteral("中断した彫刻は原点復帰も印材取り付けもせずに動いていて、機械の位置も保たれていないため、同じ座標に戻せず再開できません"));
    if (!mayHome)
        throw HankoError(QStringLiteral("機械の位置が保たれていない（アラーム、リセット、電源の入れ直し）ため、原点復帰しなければ再開できません"));
    return {resumePreamble(program, start, record.frame->mounted, true), true};
}

} // namespace hanko
