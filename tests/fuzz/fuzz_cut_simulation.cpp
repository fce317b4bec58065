// An NC program as the cut simulation reads it (hanko simulate, the
// simulation dialogs): replayed into a small design's material with a V-bit
// or an end mill, and the predicted impression drawn.
#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "machine/program_lines.h"
#include "machine/cut_simulation.h"
#include "shapes/frames.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SealDesign design = [] {
        SealDocument doc;
        buildEmptyDesign(doc, QStringLiteral("10"));
        return doc.design;
    }();
    NcSettings s;
    if (size % 2 == 1)
        s.tool = {CutterKind::Flat, 0, 0.3};
    try {
        const CutSimulation sim = simulateCut(splitProgramLines(fuzz::bytes(data, size)), design, s);
        predictedImpression(sim);
    } catch (const HankoError &) {
    }
    return 0;
}
