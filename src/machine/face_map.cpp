/*
 * Holds the arithmetic and the file form of a probed face. The heights lie row by row over
 * ascending X and Y, and the reader enforces that order because the interpolation finds its cell
 * by binary search. Saving writes the text form to one file in the data folder, and
 * loadFaceMapFor() parses it again and returns it when its frame equals the origin asked for.
 * Whether a map suits a piece of material is a separate check, which loading does not make.
 */
#include "machine/face_map.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/data_folder.h"
#include "base/hanko_error.h"

namespace hanko {
namespace {

// Written and compared as a whole, so changing it makes files saved earlier unreadable.
const char kFirstLine[] = "hanko face map 1";

// The cell of the axis that holds v, the last one for points beyond the end
// (and the first before the start), so the edge cell's slope carries on.
int cellOf(const std::vector<double> &axis, double v)
{
    // On the axis -5, 0, 5 the value 0 gives cell 1, 7 gives 2 and is clamped to 1, and -9 gives
    // -1 and is clamped to 0. The axis needs at least two values, or the clamp's limits cross;
    // heightAt() checks that first.
    const auto upper = std::upper_bound(axis.begin(), axis.end(), v);
    const int i = static_cast<int>(upper - axis.begin()) - 1;
    return std::clamp(i, 0, static_cast<int>(axis.size()) - 2);
}

QString mm(double v) { return QString::number(v, 'f', 3); }

[[noreturn]] void badLine(int number, const QString &line, const QString &why)
{
    // The line and the reason go in by one arg() call, so a "%1" inside the quoted line is not
    // taken for a place marker.
    throw HankoError(QStringLiteral("面の測定ファイルの%1行目「%2」: %3").arg(number).arg(line, why));
}

std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

double FaceMap::heightAt(double x, double y) const
{
    if (empty())
        return 0;
    // One row or one column has no cell to interpolate in, so the first height stands for the
    // whole face.
    if (xs.size() < 2 || ys.size() < 2)
        return heights.front();
    const int c = cellOf(xs, x), r = cellOf(ys, y);
    // u and v run from 0 to 1 inside the cell and leave that range outside the grid. In a cell
    // from X -5 to 5, x = 7 gives u = 1.2, so heights 0 and 0.1 carry on to 0.12. Neighbouring X
    // values must differ or this divides by zero; readFaceMap() refuses equal ones.
    const double u = (x - xs[c]) / (xs[c + 1] - xs[c]);
    const double v = (y - ys[r]) / (ys[r + 1] - ys[r]);
    // First along X on the cell's two rows, then between those two results along Y.
    const double low = height(r, c) * (1 - u) + height(r, c + 1) * u;
    const double high = height(r + 1, c) * (1 - u) + height(r + 1, c + 1) * u;
    return low * (1 - v) + high * v;
}

double FaceMap::lowest() const { return empty() ? 0 : *std::min_element(heights.begin(), heights.end()); }
double FaceMap::highest() const { return empty() ? 0 : *std::max_element(heights.begin(), heights.end()); }

double FaceMap::tiltDegrees() const
{
    // Least squares z = a + b·x + c·y over the points; the grid is regular, so
    // x and y are uncorrelated about their means and b, c come apart.
    const int n = rows() * columns();
    // A plane needs points spread in both directions; a single row or column is reported as no
    // tilt.
    if (n < 3 || rows() < 2 || columns() < 2)
        return 0;
    double mx = 0, my = 0, mz = 0;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c) {
            mx += xs[c];
            my += ys[r];
            mz += height(r, c);
        }
    mx /= n;
    my /= n;
    mz /= n;
    double sxx = 0, syy = 0, sxz = 0, syz = 0;
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c) {
            const double dx = xs[c] - mx, dy = ys[r] - my, dz = height(r, c) - mz;
            sxx += dx * dx;
            syy += dy * dy;
            sxz += dx * dz;
            syz += dy * dz;
        }
    const double b = sxx > 0 ? sxz / sxx : 0, c = syy > 0 ? syz / syy : 0;
    // b and c are the slopes along X and Y, and the steepest slope is their hypotenuse. A face
    // rising 0.2 mm over 15 mm in X alone has b = 0.0133, which is about 0.76 degrees.
    return std::atan(std::hypot(b, c)) * 180 / std::numbers::pi;
}

QByteArray faceMapText(const FaceMap &map)
{
    QString text = QString::fromLatin1(kFirstLine) + QLatin1Char('\n');
    text += QStringLiteral("frame %1 %2 %3\n").arg(map.frame.x, map.frame.y, map.frame.z);
    text += QStringLiteral("measured %1\n").arg(map.measured.toUTC().toString(Qt::ISODate));
    // Has to come before the points, because readFaceMap() needs the sizes to place them.
    text += QStringLiteral("grid %1 %2\n").arg(map.rows()).arg(map.columns());
    text += QStringLiteral("# X Y Z (mm, work coordinates; Z 0 is the declared surface)\n");
    // The numbers go out with three decimals, so a map read back can differ from the one in memory
    // by up to 0.0005 mm a value.
    for (int r = 0; r < map.rows(); ++r)
        for (int c = 0; c < map.columns(); ++c)
            text += QStringLiteral("%1 %2 %3\n").arg(mm(map.xs[c]), mm(map.ys[r]), mm(map.height(r, c)));
    return text.toUtf8();
}

FaceMap readFaceMap(const QByteArray &bytes)
{
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    FaceMap map;
    // row and col are the place the next point goes to; a gridRows of 0 also means that no grid
    // line has come yet.
    int row = 0, col = 0, gridRows = 0, gridCols = 0;
    bool framed = false, dated = false;
    int number = 0;
    for (QString line : lines) {
        ++number;
        // Also takes off the "\r" of a file saved with Windows line ends.
        line = line.trimmed();
        // Tested before blank lines and remarks are skipped, so the mark must stand on the very
        // first line.
        if (number == 1) {
            if (line != QLatin1String(kFirstLine))
                throw HankoError(QStringLiteral("面の測定ファイルではありません（1行目が「%1」ではありません）").arg(QLatin1String(kFirstLine)));
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &key = words.front();
        if (key == QLatin1String("frame")) {
            if (words.size() != 4 || !validOriginValue(words[1]) || !validOriginValue(words[2]) || !validOriginValue(words[3]))
                badLine(number, line, QStringLiteral("彫刻原点 X Y Z の3つの数値が必要です"));
            map.frame = Origin{words[1], words[2], words[3]};
            framed = true;
        } else if (key == QLatin1String("measured")) {
            map.measured = words.size() == 2 ? QDateTime::fromString(words[1], Qt::ISODate) : QDateTime();
            if (!map.measured.isValid())
                badLine(number, line, QStringLiteral("測定日時が読めません"));
            dated = true;
        } else if (key == QLatin1String("grid")) {
            const auto r = words.size() == 3 ? numberOf(words[1]) : std::nullopt;
            const auto c = words.size() == 3 ? numberOf(words[2]) : std::nullopt;
            // Read as doubles and tested for being whole, so 3.5 is refused rather than cut to 3.
            // Two is the least that makes a cell.
            if (!r || !c || *r != std::floor(*r) || *c != std::floor(*c) || *r < 2 || *c < 2 || *r > 50 || *c > 50)
                badLine(number, line, QStringLiteral("行数と列数（2～50）が必要です"));
            if (gridRows)
                badLine(number, line, QStringLiteral("grid が2回あります"));
            gridRows = static_cast<int>(*r);
            gridCols = static_cast<int>(*c);
        } else {
            if (!gridRows)
                badLine(number, line, QStringLiteral("grid の行より前に点があります"));
            if (words.size() != 3)
                badLine(number, line, QStringLiteral("X Y Z の3つの数値が必要です"));
            const auto x = numberOf(words[0]), y = numberOf(words[1]), z = numberOf(words[2]);
            if (!x || !y || !z)
                badLine(number, line, QStringLiteral("数値が読めません"));
            // Once the last row is full, row equals gridRows and col is 0. Stopping here keeps a
            // further point from starting a row the grid line did not announce.
            if (row == gridRows)
                badLine(number, line, QStringLiteral("grid %1 %2 より点が多すぎます").arg(gridRows).arg(gridCols));
            // A point at a place already measured is a repeat, wherever it stands.
            for (int r = 0; r <= row && r < map.rows(); ++r)
                for (int c = 0; c < (r < row ? gridCols : col); ++c)
                    if (std::abs(map.xs[c] - *x) < 1e-9 && std::abs(map.ys[r] - *y) < 1e-9)
                        badLine(number, line, QStringLiteral("同じ点がもう一度あります"));
            // The first row sets the columns' X, strictly ascending, and later rows must repeat
            // them.
            if (row == 0) {
                if (col > 0 && *x <= map.xs.back())
                    badLine(number, line, QStringLiteral("X が前の点より大きくありません（X の小さい順に並べます）"));
                map.xs.push_back(*x);
            } else if (std::abs(map.xs[col] - *x) > 1e-9) {
                badLine(number, line, QStringLiteral("X が1行目の%1番目の点（%2）と違います").arg(col + 1).arg(mm(map.xs[col])));
            }
            // In the same way the first point of a row sets that row's Y, and the others must
            // match it.
            if (col == 0) {
                if (row > 0 && *y <= map.ys.back())
                    badLine(number, line, QStringLiteral("Y が前の行より大きくありません（Y の小さい順に並べます）"));
                map.ys.push_back(*y);
            } else if (std::abs(map.ys[row] - *y) > 1e-9) {
                badLine(number, line, QStringLiteral("Y が同じ行の最初の点（%1）と違います").arg(mm(map.ys[row])));
            }
            map.heights.push_back(*z);
            if (++col == gridCols) {
                col = 0;
                ++row;
            }
        }
    }
    if (!framed)
        throw HankoError(QStringLiteral("面の測定ファイルに frame の行（彫刻原点）がありません"));
    if (!dated)
        throw HankoError(QStringLiteral("面の測定ファイルに measured の行（測定日時）がありません"));
    if (!gridRows)
        throw HankoError(QStringLiteral("面の測定ファイルに grid の行がありません"));
    // With "grid 3 3" and five points, row is 1 and col is 2, so the message names row 2, point 3
    // as the first one missing.
    if (row != gridRows)
        throw HankoError(QStringLiteral("面の測定ファイルの点が足りません（grid %1 %2 の%3行目%4番目の点がありません）")
                             .arg(gridRows).arg(gridCols).arg(row + 1).arg(col + 1));
    return map;
}

FaceMap loadFaceMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(path, file.errorString()));
    // A face map is a few hundred bytes; anything far larger is not one.
    const QByteArray bytes = file.read(1 << 20);
    // The read stops at 1 MiB, so anything left over marks a larger file, which is refused before
    // parsing.
    if (!file.atEnd())
        throw HankoError(QStringLiteral("%1 は面の測定ファイルではありません（大きすぎます）").arg(path));
    return readFaceMap(bytes);
}

void checkFaceMapFits(const FaceMap &map, double materialMm, bool square, double mainDepthMm)
{
    const double half = materialMm / 2;
    for (int r = 0; r < map.rows(); ++r)
        for (int c = 0; c < map.columns(); ++c) {
            const double x = map.xs[c], y = map.ys[r];
            // On 12 mm material the point (5, 5) fits the square, as its larger coordinate is
            // within 6, but not the round one, where it lies 7.07 from the centre. The 1e-9 lets a
            // point on the very edge pass.
            const bool outside = square ? std::max(std::abs(x), std::abs(y)) > half + 1e-9 : std::hypot(x, y) > half + 1e-9;
            if (outside)
                throw HankoError(QStringLiteral("面の測定点 X%1 Y%2 が印材（%3 %4 mm）の外にあります")
                                     .arg(mm(x), mm(y), square ? QStringLiteral("角") : QStringLiteral("直径"), mm(materialMm)));
        }
    if (map.spread() > mainDepthMm)
        throw HankoError(QStringLiteral("面の高低差 %1 mm が彫りの深さ %2 mm より大きいため使えません。"
                                        "印材の取り付けを直すか、プローブの配線を確かめてから測り直してください")
                             .arg(mm(map.spread()), mm(mainDepthMm)));
}

bool faceMapBelongsTo(const FaceMap &map, const Origin &frame)
{
    // Compared as numbers without a tolerance: "1.5" and "1.50" are the same frame, "1.5" and
    // "1.501" are two.
    const auto same = [](const QString &a, const QString &b) { return a.trimmed().toDouble() == b.trimmed().toDouble(); };
    return same(map.frame.x, frame.x) && same(map.frame.y, frame.y) && same(map.frame.z, frame.z);
}

QString faceMapPath() { return dataDir() + QStringLiteral("/facemap.txt"); }

void saveFaceMap(const FaceMap &map)
{
    QSaveFile file(dataFilePath(QStringLiteral("facemap.txt")));
    if (!file.open(QIODevice::WriteOnly))
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(faceMapPath(), file.errorString()));
    file.write(faceMapText(map));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // fails when the write above did.
    if (!file.commit())
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(faceMapPath(), file.errorString()));
}

std::optional<FaceMap> loadFaceMapFor(const Origin &frame)
{
    if (!QFile::exists(faceMapPath()))
        return std::nullopt;
    FaceMap map = loadFaceMap(faceMapPath());
    // A map from another mount is passed over; it is neither deleted nor an error.
    if (!faceMapBelongsTo(map, frame))
        return std::nullopt;
    return map;
}

// A missing file is no failure here, and the result of the removal is not reported.
void forgetFaceMap() { QFile::remove(faceMapPath()); }

} // namespace hanko
