/*
 * Checks engraving settings and derives a diameter text from a material item or a design's side in
 * pixels. The combo box settings are compared as text with fixed lists, while the free-text
 * diameter is parsed as a number. validate runs the diameter first, then the lists in table order,
 * then the tools, and the first failure ends it with an exception, so a message names one problem
 * at a time.
 */
#include "nc/nc_settings.h"

#include <cmath>

#include "base/hanko_error.h"
#include "document/material_size.h"
#include "nc/nc_number.h"

namespace hanko {

namespace ncItems {
namespace {
QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromLatin1(t);
    return out;
}
} // namespace

const QStringList &depthContour()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // the other lists work the same way.
    static const QStringList l = list({"0.15", "0.2", "0.25", "0.4"});
    return l;
}
const QStringList &depthMain()
{
    static const QStringList l = list({"0.4", "0.5", "0.6", "0.65", "0.7"});
    return l;
}
const QStringList &feedContour()
{
    static const QStringList l = list({"50", "100", "150", "200", "250", "300", "400"});
    return l;
}
// Shares the contour list, so a value added there becomes selectable for both feeds.
const QStringList &feedMain() { return feedContour(); }
const QStringList &feedReturn()
{
    static const QStringList l = list({"50", "100", "150", "200", "250", "300", "400", "500"});
    return l;
}
const QStringList &spindle()
{
    static const QStringList l = list({"500", "600", "700", "850", "1000"});
    return l;
}
const QStringList &angle()
{
    static const QStringList l = list({"-135", "-90", "-45", "0", "45", "90", "135", "180"});
    return l;
}
} // namespace ncItems

std::optional<QString> diameterOfMaterial(const QString &item)
{
    if (!materialFromItem(item))
        return std::nullopt;
    return item.startsWith(QStringLiteral("角")) ? item.mid(1) : item;
}

std::optional<QString> diameterOfSide(int side)
{
    const int index = itemIndexForSide(side);
    if (index >= 0)
        return diameterOfMaterial(materialItems().at(index));
    // The 20-pixel margin on each side at 20 pixels a millimetre.
    if (side <= 40)
        return std::nullopt;
    // A side of 350 pixels that matches no item gives (350 - 40) / 20 = 15.5.
    return generalNumber((side - 40) / 20.0);
}

double parseDiameter(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || d <= 0)
        throw HankoError(QStringLiteral("%1 に正の数を入力してください: \"%2\"").arg(diameterLabel(), text));
    return d;
}

QString notAnItemMessage(const QString &label, const QString &text, const QStringList &items)
{
    return QStringLiteral("%1 の値 \"%2\" は選べません。選べる値: %3").arg(label, text, items.join(QStringLiteral(", ")));
}

void validate(const NcSettings &s)
{
    parseDiameter(s.diameter);
    const struct {
        const QString &text;
        const QStringList &items;
        const char *label;
    } checks[] = {
        {s.depthContour, ncItems::depthContour(), "彫刻深さ(輪郭)"},
        {s.depthMain, ncItems::depthMain(), "彫刻深さ"},
        {s.feedContour, ncItems::feedContour(), "彫刻速度(輪郭)"},
        {s.feedMain, ncItems::feedMain(), "彫刻速度"},
        {s.feedReturn, ncItems::feedReturn(), "彫刻速度(戻り)"},
        {s.spindle, ncItems::spindle(), "スピンドル回転値"},
        {s.angle, ncItems::angle(), "彫刻角度"},
    };
    // The match is on exact text: "0.40" is refused for depthMain although "0.4" is listed.
    for (const auto &c : checks)
        if (!c.items.contains(c.text))
            throw HankoError(notAnItemMessage(QString::fromUtf8(c.label), c.text, c.items));
    validateTool(s.tool);
    if (s.contourTool)
        validateTool(*s.contourTool);
}

} // namespace hanko
