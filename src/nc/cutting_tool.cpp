/*
 * Models the cutter's shape and converts it to and from its text form. A V-bit widens with depth
 * by the tangent of half its included angle, while a flat end mill keeps one radius. parseTool
 * validates what it reads, and the depth formulas rely on those limits, as an angle of 0 would
 * make cutDepth divide by zero.
 */
#include "nc/cutting_tool.h"

#include <QStringList>
#include <cmath>
#include <numbers>

#include "base/hanko_error.h"
#include "nc/nc_number.h"

namespace hanko {

namespace {

double halfAngleTan(const CuttingTool &t) { return std::tan(t.angleDeg / 2 * std::numbers::pi / 180); }

double number(const QString &text, const QString &whole)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw HankoError(QStringLiteral("工具の指定 \"%1\" の \"%2\" は数値ではありません。").arg(whole, text));
    return v;
}

} // namespace

double CuttingTool::radiusAt(double depth) const
{
    if (kind == CutterKind::Flat)
        return width / 2;
    // For 30 degrees, a 0.1 mm tip and 0.5 mm depth: 0.05 + 0.5 * 0.268 = about 0.184 mm. A tip
    // above the surface counts as depth 0.
    return width / 2 + std::max(depth, 0.0) * halfAngleTan(*this);
}

double CuttingTool::cutDepth(double depth, double d) const
{
    if (kind == CutterKind::Flat)
        return d <= width / 2 ? depth : 0;
    // Under the flat tip the full depth applies; beyond it the cone rises. With the same bit at d
    // = 0.1 the result is 0.5 - 0.05 / 0.268, about 0.31 mm.
    const double beyondTip = d - width / 2;
    return beyondTip <= 0 ? depth : depth - beyondTip / halfAngleTan(*this);
}

void validateTool(const CuttingTool &t)
{
    const double kMaxWidth = 10;
    if (t.kind == CutterKind::VBit) {
        // The ranges are written as negated conditions so that NaN, which fails every comparison,
        // is rejected too.
        if (!(t.angleDeg >= 1 && t.angleDeg <= 179))
            throw HankoError(QStringLiteral("Vビットの角度は 1〜179 度で指定してください: %1").arg(generalNumber(t.angleDeg)));
        if (!(t.width >= 0 && t.width <= kMaxWidth))
            throw HankoError(QStringLiteral("Vビットの先端幅は 0〜10 mm で指定してください: %1").arg(generalNumber(t.width)));
    } else if (!(t.width > 0 && t.width <= kMaxWidth)) {
        throw HankoError(QStringLiteral("エンドミルの直径は 0 より大きく 10 mm 以下で指定してください: %1")
                             .arg(generalNumber(t.width)));
    }
}

CuttingTool parseTool(const QString &text)
{
    // Splitting yields at least one part even for empty text, so front() is valid and empty input
    // reaches the error below.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    const QString kind = parts.front().toLower();
    CuttingTool t;
    if (kind == QLatin1String("v") && parts.size() == 3) {
        t.kind = CutterKind::VBit;
        t.angleDeg = number(parts[1], text);
        t.width = number(parts[2], text);
    } else if (kind == QLatin1String("flat") && parts.size() == 2) {
        // angleDeg keeps its default, so two parsed flat tools compare equal when their diameters
        // do.
        t.kind = CutterKind::Flat;
        t.width = number(parts[1], text);
    } else {
        throw HankoError(QStringLiteral("工具の指定 \"%1\" が読めません。v:角度:先端幅 または flat:直径 の形で指定してください。")
                             .arg(text));
    }
    validateTool(t);
    return t;
}

QString toolText(const CuttingTool &t)
{
    if (t.kind == CutterKind::Flat)
        return QStringLiteral("flat:") + generalNumber(t.width);
    return QStringLiteral("v:") + generalNumber(t.angleDeg) + QLatin1Char(':') + generalNumber(t.width);
}

} // namespace hanko
