#include "machine/line_interpreter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "document/rounding.h"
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

// Characters from the 1-based position first up to, not including, the
// 1-based position end (0 = to the end of s), as a number.
static double numberAt(const QString &s, qsizetype first, qsizetype end, const QString &line)
{
    const QString text = end > 0 ? s.mid(first - 1, end - first) : s.mid(first - 1);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw HankoError(QStringLiteral("「%1」は数値ではありません（%2）").arg(quotedLine(text.trimmed()), quotedLine(line)));
    return v;
}

QString wordsOf(const QString &line)
{
    if (line.trimmed().startsWith(QLatin1Char('$')))
        return {};
    if (!line.contains(QLatin1Char('(')) && !line.contains(QLatin1Char(';')))
        return line;
    QString words;
    words.reserve(line.size());
    bool inComment = false;
    for (const QChar c : line) {
        if (inComment) {
            if (c == QLatin1Char(')'))
                inComment = false;
        } else if (c == QLatin1Char('(')) {
            inComment = true;
        } else if (c == QLatin1Char(';')) {
            break;
        } else {
            words += c;
        }
    }
    return words;
}

void LineInterpreter::step(const QString &line)
{
    const QString s = wordsOf(line);
    const qsizetype ix = s.indexOf(QLatin1Char('X')) + 1;
    const qsizetype iy = s.indexOf(QLatin1Char('Y')) + 1;
    const qsizetype iz = s.indexOf(QLatin1Char('Z')) + 1;
    const qsizetype f = s.indexOf(QLatin1Char('F')) + 1;
    px0 = px1;
    py0 = py1;
    pz0 = pz1;
    if (ix > 0) {
        const qsizetype end = ix < iy ? iy : ix < f ? f : 0;
        px1 = numberAt(s, ix + 1, end, line);
        if (mirror)
            px1 = -px1;
    }
    if (iy > 0)
        py1 = numberAt(s, iy + 1, iy < iz ? iz : iy < f ? f : 0, line);
    if (iz > 0)
        pz1 = numberAt(s, iz + 1, iz < f ? f : 0, line);
    if (f > 0)
        f1 = numberAt(s, f + 1, f < iz ? iz : 0, line);
    if (line.startsWith(QLatin1Char('('))) {
        if (line.startsWith(QLatin1String("(2")))
            colour = 0xFFFFFF00;
        else if (line.startsWith(QLatin1String("(3")) || line.startsWith(QLatin1String("(6")))
            colour = 0xFF0000FF;
        else
            colour = 0xFF00FF00;
    }
    f2 = s.startsWith(QLatin1String("G00")) ? 1000 : f1;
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
    if (!in.cutting() || path.isNull())
        return;
    auto pixel = [&](double x, double y) { return pathPoint(x, y, path.height(), view); };
    QPainter p(&path);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(in.colour), 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(pixel(in.px0, in.py0), pixel(in.px1, in.py1));
}

double estimateProgram(const QStringList &lines, QImage *path, const PathView &view, bool mirror, double a)
{
    LineInterpreter in;
    in.mirror = mirror;
    in.a = a;
    double total = 0;
    for (const QString &line : lines) {
        in.step(line);
        total += in.f0;
        if (path)
            drawSegment(*path, in, view);
    }
    return total;
}

static QString minutesSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12)
        seconds = 0; // a program with a zero feed has no meaningful time
    const long long minutes = static_cast<long long>(std::trunc(seconds / 60));
    const long long rest = static_cast<long long>(roundEven(seconds)) % 60;
    return QStringLiteral("%1分%2秒").arg(minutes).arg(rest);
}

QString estimateText(double totalSeconds)
{
    return QStringLiteral("彫刻時間：") + minutesSeconds(totalSeconds) + QLatin1Char(' ');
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
    return QString::number(static_cast<long long>(roundEven(p * 100))) + QStringLiteral("%完了　彫刻時間：") +
           minutesSeconds(zissoku) + QStringLiteral(" 残り時間：") + minutesSeconds(r);
}

QString plannedProgressText(double total, double done, double elapsed, double pace)
{
    double p = 1, r = 0;
    if (total > 0 && std::isfinite(total)) {
        p = std::clamp(done / total, 0.0, 1.0);
        r = std::max(0.0, total - done) * (std::isfinite(pace) && pace > 1 ? pace : 1);
    }
    return QString::number(static_cast<long long>(roundEven(p * 100))) + QStringLiteral("%完了　彫刻時間：") +
           minutesSeconds(elapsed) + QStringLiteral(" 残り時間：") + minutesSeconds(r);
}

} // namespace hanko
