#include "machine/line_interpreter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/rounding.h"
#include "machine/grbl_block.h"
#include "machine/machine_kind.h"
#include "machine/grbl_codes.h"
#include "machine/program_lines.h"

namespace hanko {

double segmentTime(double d, double feed, double a)
{
    // The controller refuses a negative feed: the line takes no time.
    if (feed < 0)
        return 0;
    const double t1 = feed / 60 / a;
    const double l1 = 0.5 * a * t1 * t1 * 2;
    if (l1 >= d)
        return 2 * std::sqrt(d / a);
    return (d - l1) / feed * 60 + 2 * t1;
}

void LineInterpreter::step(const QString &line)
{
    // The words as the controller reads them; a line it cannot read as numbers
    // stops the job before anything is sent.
    const GrblRead read = readGrblLine(line);
    if (read.error == GrblError::LineOverflow)
        throw HankoError(QStringLiteral("「%1」は長すぎて機械が読めません").arg(quotedLine(line)));
    if (read.error == GrblError::ExpectedCommandLetter || read.error == GrblError::BadNumberFormat)
        throw HankoError(QStringLiteral("「%1」には数値として読めない値があります").arg(quotedLine(line)));
    const GrblBlock &words = read.block; // empty for a line the controller refuses
    px0 = px1;
    py0 = py1;
    pz0 = pz1;
    if (words.axis[0]) {
        px1 = *words.axis[0];
        if (mirror)
            px1 = -px1;
    }
    if (words.axis[1])
        py1 = *words.axis[1];
    if (words.axis[2])
        pz1 = *words.axis[2];
    if (words.f)
        f1 = *words.f;
    if (words.s)
        this->s = *words.s;
    if (words.motion)
        linear = *words.motion == MotionMode::Linear;
    if (words.spindle)
        beamOn = *words.spindle != SpindleMode::Off;
    if (line.startsWith(QLatin1Char('('))) {
        if (line.startsWith(QLatin1String("(2")))
            colour = 0xFFFFFF00;
        else if (line.startsWith(QLatin1String("(3")) || line.startsWith(QLatin1String("(6")))
            colour = 0xFF0000FF;
        else
            colour = 0xFF00FF00;
    }
    // The preview's own rule: a line written "G00" is a rapid at 1000 mm/min.
    f2 = line.startsWith(QLatin1String("G00")) ? 1000 : f1;
    const double dx = px1 - px0, dy = py1 - py0, dz = pz1 - pz0;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    f0 = segmentTime(d, f2, a);
}

QPointF pathPoint(double x, double y, int side, const PathView &view)
{
    const double h = side;
    const double h2 = view.sizeMm == 0 ? 10 : view.sizeMm;
    const double c = -view.angleDeg * 3.1415928 / 180;
    const double sc = std::sin(c), cc = std::cos(c);
    const double xr = x * cc - y * sc;
    const double yr = x * sc + y * cc;
    // Through the pixel's centre, so a straight cut stays one crisp pixel wide.
    return QPointF(roundEven(-xr * h / h2 + h / 2) + 0.5, roundEven(-yr * h / h2 + h / 2) + 0.5);
}

void drawSegment(QImage &path, const LineInterpreter &in, const PathView &view)
{
    const bool burn = in.burning();
    if ((!in.cutting() && !burn) || path.isNull())
        return;
    auto pixel = [&](double x, double y) { return pathPoint(x, y, path.height(), view); };
    QPainter p(&path);
    p.setRenderHint(QPainter::Antialiasing);
    // A burn is drawn the darker the more power it has.
    const double power = burn ? std::clamp(in.s / std::max(in.maxS, 1.0), 0.0, 1.0) : 0;
    const QColor colour = burn ? QColor(255, int(230 * (1 - power)), int(230 * (1 - power))) : QColor::fromRgba(in.colour);
    p.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(pixel(in.px0, in.py0), pixel(in.px1, in.py1));
}

void laserView(LineInterpreter &in, const QStringList &lines)
{
    in.laser = isLaserProgram(lines);
    if (!in.laser)
        return;
    // Full power is the most the program asks for ($30 is not known here).
    double most = 0;
    for (const QString &line : lines)
        if (const GrblRead read = readGrblLine(line); !read.error && read.block.s)
            most = std::max(most, *read.block.s);
    in.maxS = most > 0 ? most : 1000;
}

double estimateProgram(const QStringList &lines, QImage *path, const PathView &view, bool mirror, double a)
{
    LineInterpreter in;
    in.mirror = mirror;
    in.a = a;
    laserView(in, lines);
    double total = 0;
    for (const QString &line : lines) {
        in.step(line);
        total += in.f0;
        if (path)
            drawSegment(*path, in, view);
    }
    return total;
}

QString durationText(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        seconds = 0; // a program with a zero feed has no meaningful time
    const long long minutes = static_cast<long long>(std::trunc(seconds / 60));
    const long long rest = static_cast<long long>(roundEven(seconds)) % 60;
    return QStringLiteral("%1分%2秒").arg(minutes).arg(rest);
}

QString estimateText(double totalSeconds)
{
    return QStringLiteral("彫刻時間：") + durationText(totalSeconds) + QLatin1Char(' ');
}

QString totalText(double totalSeconds) { return QString::number(totalSeconds, 'g', 15); }

QString progressText(double total, double riron, double zissoku)
{
    double p, r;
    if (!(total > 0) || !std::isfinite(total)) {
        p = 1; // nothing to estimate against (an empty or motionless program)
        r = 0;
    } else if (riron > zissoku) {
        p = zissoku / total;
        r = total * (1 - p);
    } else {
        p = riron / total;
        r = riron > 0 ? total * (1 - p) * zissoku / riron : total * (1 - p);
    }
    // An estimate that cancels to almost nothing must not make the share absurd.
    if (!std::isfinite(p))
        p = 1;
    p = std::clamp(p, 0.0, 1.0);
    return QString::number(static_cast<long long>(roundEven(p * 100))) + QStringLiteral("%完了　経過時間：") +
           durationText(zissoku) + QStringLiteral(" 残り時間：") + durationText(r);
}

QString plannedProgressText(double total, double done, double elapsed, double pace)
{
    double p = 1, r = 0;
    if (total > 0 && std::isfinite(total)) {
        p = std::clamp(done / total, 0.0, 1.0);
        r = std::max(0.0, total - done) * (std::isfinite(pace) && pace > 1 ? pace : 1);
    }
    return QString::number(static_cast<long long>(roundEven(p * 100))) + QStringLiteral("%完了　経過時間：") +
           durationText(elapsed) + QStringLiteral(" 残り時間：") + durationText(r);
}

} // namespace hanko
