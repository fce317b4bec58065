/*
 * Builds the power and feed test: settings come from the store or the caller, are validated, and
 * become either a program or a text legend. Both outputs take their S and F from laserTestPower
 * and laserTestFeed, so the legend shows the very numbers the squares are burned with. Rows and
 * columns are 0-based in the code and 1-based in the text. The raster moves follow the laser
 * program's pattern, with its mark and overscan, but are written without rotation or mirroring.
 */
#include "nc/laser_test_grid.h"

#include "base/settings_store.h"

#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "nc/laser_program.h"
#include "nc/laser_settings.h"
#include "nc/nc_number.h"

namespace hanko {

namespace {

// The n > 1 test avoids dividing by zero for a single row or column, which then takes the first
// value. From 10 to 100 in 5 steps, index 1 gives 10 + 90 / 4 = 32.5 and index 4 gives 100.
double spread(double from, double to, int i, int n) { return n > 1 ? from + (to - from) * i / (n - 1) : from; }

QString burn(double x, double y, int S)
{
    return QStringLiteral("G1 X") + ncNumber(x) + QStringLiteral(" Y") + ncNumber(y) + QStringLiteral(" S") +
           QString::number(S);
}

} // namespace

// sizeMm has to be checked before lineMm, whose upper limit it is. A square smaller than 0.01 mm
// leaves lineMm no valid value and so is refused as well.
void validate(const LaserTestSettings &s)
{
    checkLaserSetting(s.powerFrom, 0, 100, false, "出力の範囲(%)");
    checkLaserSetting(s.powerTo, 0, 100, false, "出力の範囲(%)");
    checkLaserSetting(s.feedFrom, 0, 100000, false, "送り速度の範囲");
    checkLaserSetting(s.feedTo, 0, 100000, false, "送り速度の範囲");
    checkLaserSetting(s.rows, 1, 20, true, "行数");
    checkLaserSetting(s.columns, 1, 20, true, "列数");
    checkLaserSetting(s.sizeMm, 0, 50, false, "四角の大きさ(mm)");
    checkLaserSetting(s.gapMm, 0, 20, true, "四角の間隔(mm)");
    checkLaserSetting(s.lineMm, 0.01, s.sizeMm, true, "ライン間隔(mm)");
    checkLaserSetting(s.maxS, 0, 100000, false, "最大出力 S ($30)");
    checkLaserSetting(s.accel, 0, 1e6, false, "加速度");
}

// With 32.5 per cent of an S of 1000 this is 325.
int laserTestPower(const LaserTestSettings &s, int column)
{
    return roundToInt(s.maxS * spread(s.powerFrom, s.powerTo, column, s.columns) / 100);
}

double laserTestFeed(const LaserTestSettings &s, int row) { return roundToInt(spread(s.feedFrom, s.feedTo, row, s.rows)); }

QStringList buildLaserTestProgram(const LaserTestSettings &s)
{
    validate(s);
    const double pitch = s.sizeMm + s.gapMm;
    // There is one gap fewer than squares: 5 columns of 3 mm with 1 mm gaps span 19 mm, so the
    // left edge lies at -9.5.
    const double left = -(s.columns * s.sizeMm + (s.columns - 1) * s.gapMm) / 2;
    const double top = (s.rows * s.sizeMm + (s.rows - 1) * s.gapMm) / 2;
    const int lines = std::max(1, roundToInt(s.sizeMm / s.lineMm));
    const double lineStep = s.sizeMm / lines;

    QStringList out;
    out << laserProgramMark(QStringLiteral("test")) << QStringLiteral("G21 G90 G94") << QStringLiteral("M5 S0")
        << QStringLiteral("M4 S0");
    for (int row = 0; row < s.rows; ++row) {
        const double feed = laserTestFeed(s, row);
        // Worked out per row because it grows with the square of the feed. At 3000 mm/min and 500
        // mm/s² it is 2.502 mm, more than a 1 mm gap, so the head passes over the neighbouring
        // square, at S0.
        const double overscan = laserOverscanMm(feed, s.accel);
        for (int col = 0; col < s.columns; ++col) {
            const int S = laserTestPower(s, col);
            out << QStringLiteral("(TEST R%1 C%2 S%3 F%4)").arg(row + 1).arg(col + 1).arg(S).arg(generalNumber(feed));
            out << QStringLiteral("F") + generalNumber(feed);
            const double x0 = left + col * pitch, x1 = x0 + s.sizeMm;
            const double squareTop = top - row * pitch;
            for (int i = 0; i < lines; ++i) {
                // Lines run through the middle of their strips, so the first lies half a step
                // below the square's top edge.
                const double y = squareTop - (i + 0.5) * lineStep;
                const bool forward = i % 2 == 0;
                const double start = forward ? x0 : x1, stop = forward ? x1 : x0;
                const double dir = forward ? 1 : -1;
                out << QStringLiteral("G0 X") + ncNumber(start - dir * overscan) + QStringLiteral(" Y") + ncNumber(y);
                out << burn(start, y, 0) << burn(stop, y, S) << burn(stop + dir * overscan, y, 0);
            }
        }
    }
    out << QStringLiteral("M5 S0") << QStringLiteral("G0 X0 Y0");
    return out;
}

QString laserTestLegend(const LaserTestSettings &s)
{
    validate(s);
    QString text = QStringLiteral("出力テスト %1 行 × %2 列、%3 mm 角、間隔 %4 mm（R1 が上、C1 が左）\n")
                       .arg(s.rows)
                       .arg(s.columns)
                       .arg(generalNumber(s.sizeMm), generalNumber(s.gapMm));
    const int w = 8;
    // One character fewer than the other labels, since the full-width 列 takes two places in a
    // fixed-width font.
    QString head = QStringLiteral("列").leftJustified(w - 1), power = QStringLiteral("S").leftJustified(w),
            percent = QStringLiteral("%").leftJustified(w);
    for (int col = 0; col < s.columns; ++col) {
        head += QStringLiteral("C%1").arg(col + 1).rightJustified(w);
        power += QString::number(laserTestPower(s, col)).rightJustified(w);
        // Rounded to one decimal: 32.5 becomes 325 and then 32.5 again.
        percent += generalNumber(roundToInt(spread(s.powerFrom, s.powerTo, col, s.columns) * 10) / 10.0).rightJustified(w);
    }
    text += head + QLatin1Char('\n') + power + QLatin1Char('\n') + percent + QLatin1Char('\n');
    for (int row = 0; row < s.rows; ++row)
        text += QStringLiteral("R%1  F%2 mm/min\n").arg(row + 1).arg(generalNumber(laserTestFeed(s, row)));
    return text;
}

// Every minus sign splits, so negative numbers and exponents such as 1e-5 do not read. The outputs
// may already be overwritten when this returns false.
bool readLaserTestRange(const QString &text, double *from, double *to)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() > 2)
        return false;
    bool ok1 = false, ok2 = false;
    *from = parts[0].trimmed().toDouble(&ok1);
    *to = parts.size() == 2 ? parts[1].trimmed().toDouble(&ok2) : *from;
    return ok1 && (parts.size() == 1 || ok2);
}

bool readLaserTestGrid(const QString &text, int *rows, int *columns)
{
    // Accepts 5x4, 5X4 and 5×4 alike, rows first.
    const QStringList parts = text.trimmed().toLower().replace(QChar(0xD7), QLatin1Char('x')).split(QLatin1Char('x'));
    bool ok1 = false, ok2 = false;
    if (parts.size() != 2)
        return false;
    *rows = parts[0].trimmed().toInt(&ok1);
    *columns = parts[1].trimmed().toInt(&ok2);
    return ok1 && ok2;
}

// Only the powers, feeds, grid and square size are stored; the gap, line spacing, maxS and accel
// keep the struct's defaults. The final validate catches text that reads well but is out of range.
LaserTestSettings storedLaserTestSettings(const SettingsStore &store)
{
    LaserTestSettings s;
    if (!readLaserTestRange(store.value(setting::laserTestPowers), &s.powerFrom, &s.powerTo))
        throw HankoError(QStringLiteral("laser/testPowers は A-B の形で書いてください"));
    if (!readLaserTestRange(store.value(setting::laserTestFeeds), &s.feedFrom, &s.feedTo))
        throw HankoError(QStringLiteral("laser/testFeeds は A-B の形で書いてください"));
    if (!readLaserTestGrid(store.value(setting::laserTestGrid), &s.rows, &s.columns))
        throw HankoError(QStringLiteral("laser/testGrid は 行x列 の形で書いてください"));
    s.sizeMm = store.value(setting::laserTestSizeMm);
    validate(s);
    return s;
}

} // namespace hanko
