#pragma once
#include <QString>

namespace hanko {

enum class CutterKind { VBit, Flat };

// The cutter in the spindle. A V-bit is a cone of the included angle on a
// flat tip of the tip width; a flat end mill a cylinder of its diameter.
struct CuttingTool {
    CutterKind kind = CutterKind::VBit;
    double angleDeg = 30; // V-bit: included angle, degrees
    double width = 0.1;   // V-bit: tip width; flat end mill: diameter (mm)

    // The radius the tool cuts at the surface when its tip is depth mm below it.
    double radiusAt(double depth) const;
    // How deep below the surface the tool cuts at distance d (mm) from its
    // axis, its tip depth mm below the surface; 0 or less: not touched.
    double cutDepth(double depth, double d) const;

    bool operator==(const CuttingTool &) const = default;
};

// "v:ANGLE:TIP" or "flat:DIAMETER" (mm, degrees): the command line's and the
// settings file's form. Throws HankoError naming what is wrong.
CuttingTool parseTool(const QString &text);
QString toolText(const CuttingTool &tool);
// Throws HankoError unless the angle is within 1..179 degrees and the widths
// are within 0..10 mm (a flat end mill's above 0).
void validateTool(const CuttingTool &tool);

} // namespace hanko
