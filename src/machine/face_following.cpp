/*
 * Rewrites a G-code program so that its cuts keep their depth on a face that is not flat.
 * followFaceMap() walks the lines once, holding the motion mode and the programmed position from
 * line to line. A line without a move of its own is copied, travel at or above Z 0 is lifted by
 * one fixed amount, and a cut is split into short pieces that each take the map's height at their
 * end. A line it cannot correct ends the work with a HankoError, and no partial program is
 * returned.
 */
#include "machine/face_following.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "machine/grbl_block.h"
#include "nc/nc_number.h"

namespace hanko {
namespace {

// followsFaceMap() knows a corrected program by this prefix, so the line followFaceMap() writes
// first must keep beginning with it.
const QLatin1String kHeader("(FACE MAP ");

QString quoted(const QString &line) { return line.size() > 60 ? line.left(60) + QStringLiteral("…") : line; }

[[noreturn]] void cannotFollow(int number, const QString &line, const QString &why)
{
    throw HankoError(QStringLiteral("%1行目「%2」は面の補正ができません: %3").arg(number).arg(quoted(line), why));
}

// Whether the block holds nothing but a straight move, its axes and its feed:
// anything else would have to be split off the pieces in GRBL's own order.
bool plainMove(const GrblBlock &b)
{
    return b.nonModal == NonModal::None && !b.plane && !b.inverseTime && !b.inches && !b.radiusCompensationOff
           && !b.toolLengthDynamic && !b.coordinateSystem && !b.exactPath && !b.flow && !b.spindle && !b.coolant
           && !b.s && !b.p && !b.r && !b.n && !b.l && !b.t && !b.offset[0] && !b.offset[1] && !b.offset[2]
           && !b.arcIncremental && (!b.absolute || *b.absolute);
}

// The line's motion word as written ("G00", "G1"), so that what reads the
// line's text (the preview times "G00" lines as rapids) reads the pieces alike.
QString motionWordOf(const QString &line, MotionMode mode)
{
    // The lookahead keeps G10 or G1.5 from passing for G1: "G00 X5" gives G00, "G10 L2" gives no
    // match.
    static const QRegularExpression word(QStringLiteral("^\\s*([Gg]0*[01])(?![0-9.])"));
    const auto m = word.match(line);
    if (m.hasMatch())
        return m.captured(1).toUpper();
    // A line that relies on the modal state, such as "X5 Y2", has no word at its start, so its
    // pieces get the one for the mode in force.
    return mode == MotionMode::Rapid ? QStringLiteral("G0") : QStringLiteral("G1");
}

} // namespace

bool followsFaceMap(const QStringList &program)
{
    return std::any_of(program.begin(), program.end(),
                       [](const QString &line) { return line.trimmed().startsWith(kHeader, Qt::CaseInsensitive); });
}

QStringList followFaceMap(const QStringList &program, const FaceMap &map, double pieceMm)
{
    if (followsFaceMap(program))
        throw HankoError(QStringLiteral("このプログラムはすでに面の補正がされています。補正を二重にかけないよう、"
                                        "補正なしで作ったプログラムを使うか、面の補正を切ってください"));
    if (map.empty())
        throw HankoError(QStringLiteral("面の測定データが空です"));
    // Written as a negated test so that NaN is refused too.
    if (!(pieceMm > 0))
        throw HankoError(QStringLiteral("分割の長さは正の数にしてください"));

    QStringList out;
    out.reserve(program.size() * 2);
    out << QStringLiteral("(FACE MAP %1x%2 SPREAD %3 MEASURED %4)")
               .arg(map.rows())
               .arg(map.columns())
               .arg(QString::number(map.spread(), 'f', 3), map.measured.toUTC().toString(Qt::ISODate));
    const double top = map.highest();
    // With heights from -0.05 to 0.08, a Z of -0.3 over the lowest point becomes -0.35, and a Z of
    // 2 becomes 2.08 wherever it is. Z 0 itself counts as above the face.
    const auto corrected = [&](double x, double y, double z) { return z < 0 ? z + map.heightAt(x, y) : z + top; };

    MotionMode mode = MotionMode::Rapid; // GRBL's mode at power-up
    // The position as programmed, before correction; heights added to corrected values would pile
    // up.
    double x = 0, y = 0, z = 0;
    bool xKnown = false, yKnown = false, zKnown = false;
    int number = 0;
    for (const QString &line : program) {
        ++number;
        const GrblRead read = readGrblLine(line);
        if (read.error)
            cannotFollow(number, line, QStringLiteral("機械が読めない行です"));
        const GrblBlock &b = read.block;
        if (b.kind != GrblBlock::Kind::Gcode) {
            out << line;
            continue;
        }
        if (b.absolute && !*b.absolute)
            cannotFollow(number, line, QStringLiteral("相対座標（G91）には対応していません"));
        if (b.nonModal != NonModal::None && b.nonModal != NonModal::Dwell)
            cannotFollow(number, line, QStringLiteral("座標系や原点を変える命令には対応していません"));
        // Taken before the axis check, since a bare "G1" line sets the mode for the lines after
        // it.
        if (b.motion)
            mode = *b.motion;
        if (!b.hasAxisWords() || b.axisWordsTaken) {
            out << line;
            continue;
        }
        if (mode != MotionMode::Rapid && mode != MotionMode::Linear)
            cannotFollow(number, line, QStringLiteral("直線以外の移動（円弧など）には対応していません"));
        if (!plainMove(b))
            cannotFollow(number, line, QStringLiteral("移動と同じ行にほかの命令があります"));

        const double x0 = x, y0 = y, z0 = z;
        if (b.axis[0]) { x = *b.axis[0]; xKnown = true; }
        if (b.axis[1]) { y = *b.axis[1]; yKnown = true; }
        if (b.axis[2]) { z = *b.axis[2]; zKnown = true; }
        // A move that ends above the face still cuts when it starts below and travels in X or Y. A
        // lift in place, from Z -0.3 to Z 2, does not and stays one line.
        const bool cuts = zKnown && (z < 0 || (z0 < 0 && (x != x0 || y != y0)));
        const QString motion = motionWordOf(line, mode);
        const QString feed = b.f ? QStringLiteral(" F") + generalNumber(*b.f) : QString();
        if (!cuts) {
            // Above the face: only the height changes, to clear its highest point.
            if (!b.axis[2]) {
                // Without a Z word the tool stays at the height an earlier line gave it, which was
                // already raised.
                out << line;
                continue;
            }
            QString piece = motion;
            if (b.axis[0]) piece += QStringLiteral(" X") + ncNumber(x);
            if (b.axis[1]) piece += QStringLiteral(" Y") + ncNumber(y);
            piece += QStringLiteral(" Z") + ncNumber(corrected(x, y, z)) + feed;
            out << piece;
            continue;
        }
        if (!xKnown || !yKnown)
            cannotFollow(number, line, QStringLiteral("X と Y が決まる前に面の下へ動きます"));
        const double length = std::hypot(x - x0, y - y0);
        // A 1.2 mm move at 0.5 mm makes 3 pieces of 0.4 mm; a plunge has length 0 and makes one.
        // The 1e-9 keeps rounding noise from adding a piece when the length is an exact multiple.
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / pieceMm - 1e-9)));
        for (int k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            // The last piece takes the programmed end itself, so no interpolation error is left in
            // it.
            const double px = k == pieces ? x : x0 + (x - x0) * t;
            const double py = k == pieces ? y : y0 + (y - y0) * t;
            const double pz = k == pieces ? z : z0 + (z - z0) * t;
            // F is modal, so the feed on the first piece holds for the rest.
            out << QStringLiteral("%1 X%2 Y%3 Z%4%5")
                       .arg(motion, ncNumber(px), ncNumber(py), ncNumber(corrected(px, py, pz)), k == 1 ? feed : QString());
        }
    }
    return out;
}

QString faceCorrectionText(const FaceMap *map)
{
    // Null stands for no correction, a normal state with its own text.
    if (!map)
        return QStringLiteral("面の補正：無効");
    return QStringLiteral("面の補正：有効（高低差 %1 mm）").arg(QString::number(map->spread(), 'f', 2));
}

} // namespace hanko
