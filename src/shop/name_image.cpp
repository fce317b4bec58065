#include "shop/name_image.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace hanko {

namespace {

struct Face {
    QStringList families;
    int weight;          // QFont::Weight
    double strokeGrowth; // extra outline, as a share of the smaller cell side
};

// No free seal-script faces exist; the mapping picks free faces whose stroke
// character comes closest: even-weight rounded strokes for 篆書, heavy square
// strokes for 印相, a bold serif thickened as if the ink pooled for 古印, a
// plain serif for 隷書, and the brush faces for 楷書 and 行書. Noto CJK comes
// in Regular and Bold only; the heavier looks come from the outline growth.
Face faceOf(int typeface)
{
    switch (typeface) {
    case 0: return {{QStringLiteral("MotoyaLMaru"), QStringLiteral("Noto Sans CJK JP")}, QFont::Normal, 0.035};
    case 1: return {{QStringLiteral("Noto Sans CJK JP")}, QFont::Bold, 0.03};
    case 2: return {{QStringLiteral("Noto Serif CJK JP")}, QFont::Bold, 0.025};
    case 3: return {{QStringLiteral("Noto Serif CJK JP")}, QFont::Normal, 0.015};
    case 4: return {{QStringLiteral("AoyagiKouzanFontT"), QStringLiteral("KouzanBrushFont"),
                     QStringLiteral("Noto Serif CJK JP")}, QFont::Normal, 0.025};
    default: return {{QStringLiteral("KouzanBrushFontGyousyo"), QStringLiteral("KouzanBrushFont"),
                      QStringLiteral("Noto Serif CJK JP")}, QFont::Normal, 0.025};
    }
}

// A character line: a column for "tate", a row otherwise.
using Line = QStringList;

// Splits n characters into lines of at most perLine, in reading order.
QList<Line> chop(const QStringList &chars, int perLine)
{
    QList<Line> lines;
    for (int i = 0; i < chars.size(); i += perLine)
        lines.append(chars.mid(i, perLine));
    return lines;
}

QList<Line> layoutLines(const NameImageJob &job)
{
    const QStringList all = job.sei + job.mei;
    if (job.muki == QLatin1String("tate")) {
        // Surname and given name each take a column; a long single name
        // (a company) wraps into a grid of columns.
        if (!job.mei.isEmpty() && job.sei.size() <= 5 && job.mei.size() <= 5)
            return {job.sei, job.mei};
        const int n = static_cast<int>(all.size());
        const int perColumn = n <= 3 ? n : static_cast<int>(std::ceil(std::sqrt(double(n))));
        return chop(all, perColumn);
    }
    const int n = static_cast<int>(all.size());
    const int perRow = n <= 4 ? n : static_cast<int>(std::ceil(std::sqrt(double(n))));
    return chop(all, perRow);
}

// The glyph outline of one character, normalised so that its box (at least
// three quarters of an em in each direction, so "一" stays a thin bar)
// is the unit square.
QPainterPath unitGlyph(const QFont &font, const QString &ch)
{
    QPainterPath path;
    path.addText(0, 0, font, ch);
    QRectF box = path.boundingRect();
    if (box.isEmpty())
        return {};
    const double em = font.pixelSize();
    const QPointF c = box.center();
    const double w = std::max(box.width(), 0.75 * em), h = std::max(box.height(), 0.75 * em);
    box = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
    QTransform t;
    t.scale(1 / box.width(), 1 / box.height());
    t.translate(-box.left(), -box.top());
    return t.map(path);
}

} // namespace

QStringList typefaceFamilies(int typeface) { return faceOf(typeface).families; }

std::optional<QStringList> nameCharacters(const QString &text)
{
    QStringList chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            chars.append(text.mid(i, 2));
            ++i;
            continue;
        }
        if (c.isLowSurrogate() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return std::nullopt;
        if (c.isSpace())
            continue;
        chars.append(QString(c));
    }
    return chars;
}

QImage renderNameImage(const NameImageJob &job)
{
    const int side = job.size + 40;
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(0xFF000000u);
    const QList<Line> lines = layoutLines(job);
    if (lines.isEmpty())
        return img;

    // The face inside the 10-pixel frame band, less a small gap.
    const double centre = side / 2.0;
    const double gap = std::max(4.0, job.size * 0.03);
    const double half = job.size / 2.0 - 10 - gap;
    int longest = 0;
    for (const Line &l : lines)
        longest = std::max(longest, static_cast<int>(l.size()));
    const bool columns = job.muki == QLatin1String("tate");
    const double gridW = columns ? lines.size() : longest;
    const double gridH = columns ? longest : lines.size();
    double w = 2 * half, h = 2 * half;
    QPainterPath faceClip;
    if (job.square) {
        faceClip.addRect(QRectF(centre - half, centre - half, 2 * half, 2 * half));
    } else {
        // A rectangle in the circle, leaning towards a square so the
        // characters stay wide; what pokes out is clipped by the circle.
        const double aspect = std::sqrt(gridW / gridH);
        const double diag = std::sqrt(aspect * aspect + 1);
        w = std::min(2 * half, 2 * half * aspect / diag * 1.15);
        h = std::min(2 * half, 2 * half / diag * 1.15);
        faceClip.addEllipse(QPointF(centre, centre), half, half);
    }
    const QRectF region(centre - w / 2, centre - h / 2, w, h);

    const Face face = faceOf(job.typeface);
    QFont font;
    font.setFamilies(face.families);
    font.setWeight(static_cast<QFont::Weight>(face.weight));
    font.setPixelSize(200);
    font.setStyleStrategy(QFont::PreferOutline);

    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipPath(faceClip);
    const QColor green(0, 255, 0);
    const int nLines = static_cast<int>(lines.size());
    for (int li = 0; li < nLines; ++li) {
        const Line &line = lines.at(li);
        const int n = static_cast<int>(line.size());
        for (int ci = 0; ci < n; ++ci) {
            QRectF cell;
            if (columns) {
                // Columns read from right to left, characters top to bottom.
                const double cw = w / nLines, ch = h / n;
                cell = QRectF(region.right() - (li + 1) * cw, region.top() + ci * ch, cw, ch);
            } else {
                const double rh = h / nLines, cw = w / n;
                const int slot = job.muki == QLatin1String("migi") ? n - 1 - ci : ci;
                cell = QRectF(region.left() + slot * cw, region.top() + li * rh, cw, rh);
            }
            const double pad = 0.04 * std::min(cell.width(), cell.height());
            cell.adjust(pad, pad, -pad, -pad);
            const QPainterPath glyph = unitGlyph(font, line.at(ci));
            if (glyph.isEmpty())
                continue;
            // Seal characters stretch to their cell, but not beyond three to one.
            double sx = cell.width(), sy = cell.height();
            sx = std::min(sx, 3 * sy);
            sy = std::min(sy, 3 * sx);
            QTransform t;
            t.translate(cell.center().x() - sx / 2, cell.center().y() - sy / 2);
            t.scale(sx, sy);
            const QPainterPath placed = t.map(glyph);
            const double grow = face.strokeGrowth * std::min(sx, sy);
            p.fillPath(placed, green);
            if (grow >= 1)
                p.strokePath(placed, QPen(green, grow, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    p.end();
    return img;
}

} // namespace hanko
