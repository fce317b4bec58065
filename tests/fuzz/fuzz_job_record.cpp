// The record of the last engraving job, read back to resume it: its frame
// becomes the mounting line sent to the controller.
#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "machine/job_record.h"
#include "machine/line_interpreter.h"
#include "machine/resume_program.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeScratch(fuzz::bytes(data, size), QStringLiteral("lastjob.txt"));
    std::optional<JobRecord> record;
    try {
        record = loadJobRecord();
    } catch (const HankoError &) {
        return 0;
    }
    if (!record)
        __builtin_trap(); // the file is there
    if (!record->frame)
        return 0;
    static const QStringList program = {QStringLiteral("S850"), QStringLiteral("F500"), QStringLiteral("G0 Z1"),
                                        QStringLiteral("M3"), QStringLiteral("G01 X1 Y1 Z-0.5"), QStringLiteral("M5")};
    const int start = qBound(0, record->cutting - 1, int(program.size()) - 1);
    LineInterpreter in;
    for (const QString &line : resumePreamble(program, start, record->frame->mounted, true))
        in.step(line); // every line it makes must read
    return 0;
}
