#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace hanko {

// The engraving origin ("彫刻原点"): X and Y offsets from home and the Z
// height, kept as typed.
struct Origin {
    QString x = QStringLiteral("20");
    QString y = QStringLiteral("20");
    QString z = QStringLiteral("1");
    bool operator==(const Origin &) const = default;
};

// dataDir() + "/homeposition.dat"
QString originPath();

// The most characters an origin field may have: three of them and the words
// around them must fit the controller's line (GRBL reads 79 characters).
constexpr int kOriginValueChars = 12;

// Whether a field's text is a number the controller can take.
bool validOriginValue(const QString &text);
// "彫刻原点「…」は数値ではありません" or "…は長すぎます" for a field that is not
// valid; empty for one that is.
QString originValueProblem(const QString &text);

// Three lines, CR LF after each. Throws HankoError when a field is not a
// number or the file cannot be written (an existing file is then kept).
void saveOrigin(const Origin &origin);

// nullopt when there is no file; throws HankoError when it has fewer than
// three lines or a line that is not a number.
std::optional<Origin> loadOrigin();

// "G92 X-20 Y-20Z1": the current position becomes the work position (-x, -y, z).
QString mountingLine(const Origin &origin);

// Material mounting ("印材取り付け"): home, declare the origin, move over it
// and lower the tool onto the material.
QStringList mountingProgram(const Origin &origin);

} // namespace hanko
