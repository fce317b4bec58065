// The controller's "$$" listing, from a file (hanko estimate --settings) or as
// the controller answers at connect, and the planner timing a program with it.
#include <cmath>

#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "machine/motion_planner.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(fuzz::bytes(data, size));
    static const QStringList program = {"S850", "F500", "G0 Z1", "M3", "G00 X1.675 Y6.725", "G01 Z-0.65 F300",
                                        "G01 X1.625 Y6.725", "G01 X-1.675 Y6.675", "G01 X-1.6 Y-6.7 F2000",
                                        "G4 P0.01", "G00 Z1.0 F1000", "G0 X0Y0", "M5"};
    ControllerSettings s;
    try {
        s = ControllerSettings::fromListing(text);
    } catch (const HankoError &) {
        return 0;
    }
    // Whatever the settings, every line takes a finite, non-negative time.
    for (double t : plannedLineTimes(program, s))
        if (!(t >= 0) || !std::isfinite(t))
            __builtin_trap();
    return 0;
}
