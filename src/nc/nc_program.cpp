/*
 * Assembles the spindle program from a header, the main and contour passes and a footer, and turns
 * program lines into file bytes. Both passes share one carving plane and one copy of the settings,
 * in which the diameter has already been adjusted. The bit change comment is written and read back
 * here with the same mark.
 */
#include "nc/nc_program.h"

#include <cmath>

#include "base/hanko_error.h"
#include "base/output_file.h"
#include "nc/carving_plane.h"
#include "nc/contour_pass.h"
#include "nc/main_pass.h"
#include "nc/nc_number.h"
#include "nc/tool_compensation.h"

namespace hanko {

QString diameterInForce(const QString &typed, bool frame, int H)
{
    const double D = parseDiameter(typed);
    if (frame)
        return typed;
    // With D = 10 and H = 200 this is 10 * 160 / 140, about 11.43. An H of 60 divides by zero and
    // ends in the exception below.
    const double adjusted = D * (H - 40) / (H - 60);
    if (!std::isfinite(adjusted))
        throw HankoError(QStringLiteral("%1 が大きすぎます: \"%2\"").arg(diameterLabel(), typed));
    return generalNumber(adjusted);
}

QStringList buildNcProgram(const SealDesign &design, const NcSettings &s)
{
    validate(s);
    const int W = design.bitmap.width(), H = design.bitmap.height();
    NcSettings inForce = s;
    inForce.diameter = diameterInForce(s.diameter, design.hasFrame(), H);
    QStringList program;
    program << QStringLiteral("S") + s.spindle << QStringLiteral("F") + s.feedReturn << QStringLiteral("G0 Z1")
            << QStringLiteral("M3");
    BytePlane carving = carvingPlane(design);
    // Changes the plane in place, so it must come before both passes.
    if (s.compensate)
        compensateForTool(carving, design, inForce);
    mainPasses(carving, W, H, inForce, program);
    if (s.contourTool && *s.contourTool != s.tool) {
        // Spindle off and a pause the controller honours; the spindle back
        // up to speed (2 s) before the contour pass goes down.
        program << QStringLiteral("G0 Z1") << QStringLiteral("M5") << toolChangeLine(*s.contourTool) << QStringLiteral("M0")
                << QStringLiteral("M3") << QStringLiteral("G4 P2");
    }
    contourPasses(carving, W, H, inForce, program);
    program << QStringLiteral("G0 Z1") << QStringLiteral("G0 X0Y0") << QStringLiteral("M5");
    return program;
}

namespace {
// The trailing space belongs to the mark: the tool text starts right after it.
const QLatin1String kToolChangeMark("(TOOL CHANGE ");
}

QString toolChangeLine(const CuttingTool &tool) { return kToolChangeMark + toolText(tool) + QLatin1Char(')'); }

std::optional<CuttingTool> toolChangeAt(const QString &line)
{
    if (!line.startsWith(kToolChangeMark) || !line.endsWith(QLatin1Char(')')))
        return std::nullopt;
    // A comment that merely resembles the mark is no error to the caller, so a tool text that does
    // not parse gives nullopt.
    try {
        return parseTool(line.mid(kToolChangeMark.size(), line.size() - kToolChangeMark.size() - 1));
    } catch (const HankoError &) {
        return std::nullopt;
    }
}

// After homing, G92 declares the current position to be X-20 Y-20 Z2, so the moves to zero travel
// 20 mm along X and Y first and only then 2 mm down.
QStringList inzaisetProgram()
{
    return {QStringLiteral("$H"), QStringLiteral("G92 X-20.0 Y-20.0 Z2.0"), QStringLiteral("G0X0Y0"),
            QStringLiteral("G0Z0")};
}

// One byte per character, so the lines must hold nothing outside Latin-1.
QByteArray ncFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

void writeNcFile(const QStringList &lines, const QString &path) { writeOutput(path, ncFileBytes(lines)); }

} // namespace hanko
