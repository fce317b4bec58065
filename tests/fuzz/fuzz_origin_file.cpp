// The saved engraving origin, read back at the next start and sent to the
// controller in the mounting program.
#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "machine/line_interpreter.h"
#include "machine/origin_file.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::writeScratch(fuzz::bytes(data, size), QStringLiteral("homeposition.dat"));
    std::optional<Origin> origin;
    try {
        origin = loadOrigin();
    } catch (const HankoError &) {
        return 0;
    }
    if (!origin)
        __builtin_trap(); // the file is there
    LineInterpreter in;
    for (const QString &line : mountingProgram(*origin))
        in.step(line); // what the window's path and the estimate read of it
    return 0;
}
