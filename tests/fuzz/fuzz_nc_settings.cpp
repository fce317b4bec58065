// The engraving settings as the command line and the settings panel take
// them (one text a line: diameter, depths, feeds, spindle, angle, flags, the
// tool's text and the compensation flag), and
// the program made with them for a small design.
#include "base/hanko_error.h"
#include "document/seal_document.h"
#include "fuzz_support.h"
#include "nc/nc_program.h"
#include "nc/nc_settings.h"
#include "shapes/frames.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList f = fuzz::lines(fuzz::bytes(data, size), 12);
    NcSettings s;
    QString *fields[] = {&s.diameter, &s.depthContour, &s.depthMain, &s.feedContour,
                         &s.feedMain, &s.feedReturn, &s.spindle, &s.angle};
    for (int i = 0; i < f.size() && i < 8; ++i)
        *fields[i] = f[i];
    if (f.size() > 8)
        s.reciprocate = f[8] == QLatin1String("1");
    if (f.size() > 9)
        s.mirror = f[9] == QLatin1String("1");
    if (f.size() > 10) {
        try {
            s.tool = parseTool(f[10]);
            toolText(s.tool);
        } catch (const HankoError &) {
            return 0;
        }
    }
    if (f.size() > 11)
        s.compensate = f[11] == QLatin1String("1");
    diameterOfMaterial(s.diameter);
    try {
        diameterInForce(s.diameter, true, 200);
        validate(s);
    } catch (const HankoError &) {
        return 0;
    }
    SealDocument doc;
    buildEmptyDesign(doc, QStringLiteral("10"));
    try {
        ncFileBytes(buildNcProgram(doc.design, s));
    } catch (const HankoError &) {
        // a diameter so large its coordinates do not fit a G-code number: refused with a message
    }
    return 0;
}
