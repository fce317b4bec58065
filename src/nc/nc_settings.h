#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "nc/cutting_tool.h"

namespace hanko {

// The engraving settings as the settings panel holds them: item texts, copied
// into the G-code as they stand. The defaults are the panel's.
struct NcSettings {
    QString diameter = QStringLiteral("10");       // Edit3, mm; free text
    QString depthContour = QStringLiteral("0.25"); // ComboBox6
    QString depthMain = QStringLiteral("0.65");    // ComboBox7
    QString feedContour = QStringLiteral("200");   // ComboBox8
    QString feedMain = QStringLiteral("300");      // ComboBox9
    QString feedReturn = QStringLiteral("500");    // ComboBox10, also the program's first feed
    QString spindle = QStringLiteral("850");       // ComboBox11
    bool reciprocate = false;                      // CheckBox2: return pass
    QString angle = QStringLiteral("0");           // ComboBox12, degrees
    bool mirror = false;                           // CheckBox3: mirror left/right
    CuttingTool tool;                              // the cutter: the simulation's shape, the compensation's width
    bool compensate = false;                       // "工具径補正": shrink the area to cut by the tool's reach
    // The contour pass's own cutter: the program stops between the passes for
    // the bit change. None: one cutter for both.
    std::optional<CuttingTool> contourTool;
    bool operator==(const NcSettings &) const = default;
};

// The item lists of the panel's combo boxes.
namespace ncItems {
const QStringList &depthContour(); // ComboBox6
const QStringList &depthMain();    // ComboBox7
const QStringList &feedContour();  // ComboBox8
const QStringList &feedMain();     // ComboBox9
const QStringList &feedReturn();   // ComboBox10
const QStringList &spindle();      // ComboBox11
const QStringList &angle();        // ComboBox12
} // namespace ncItems

inline QString diameterLabel() { return QStringLiteral("印材直径"); }

// The diameter text that engraves a design at its material's size: the size
// of a material item ("15" for "15", "24" for "角24"), or for a design file of
// another side what that side spans; nullopt when neither gives a size.
std::optional<QString> diameterOfMaterial(const QString &item);
std::optional<QString> diameterOfSide(int side);

// The diameter in mm; throws HankoError naming the field and the text unless
// it is a finite positive number.
double parseDiameter(const QString &text);

// Throws HankoError when an item text is not one of its list's items, the
// diameter is not a positive number or the tool is out of its range.
void validate(const NcSettings &s);

// The message for a value outside an item list: names the setting, the text
// and the allowed items.
QString notAnItemMessage(const QString &label, const QString &text, const QStringList &items);

} // namespace hanko
