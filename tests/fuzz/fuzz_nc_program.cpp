// An NC program as the machine window reads it: the lines, the interpreter,
// the dry-run estimate with its drawn path, the planner's time per line, and
// the progress texts a job shows.
#include <QImage>
#include <cmath>

#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "machine/line_interpreter.h"
#include "machine/motion_planner.h"
#include "machine/program_lines.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = splitProgramLines(fuzz::bytes(data, size));
    QImage path(64, 64, QImage::Format_ARGB32);
    path.fill(0);
    double total = 0;
    try {
        total = estimateProgram(lines, &path, PathView{10, 30}, size % 2 == 1);
    } catch (const HankoError &) {
        return 0;
    }
    estimateText(total);
    totalText(total);
    double planned = 0;
    for (double t : plannedLineTimes(lines)) {
        if (!(t >= 0) || !std::isfinite(t))
            __builtin_trap();
        planned += t;
        plannedProgressText(total, planned, 0.5 * planned, 1.5);
    }
    // What a job shows after each line, at a made-up elapsed time.
    LineInterpreter in;
    double riron = 0;
    int i = 0;
    for (const QString &line : lines) {
        in.step(line);
        riron += in.f0;
        progressText(total, riron, 0.5 * ++i);
    }
    return 0;
}
