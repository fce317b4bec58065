#pragma once
#include <QImage>
#include <QProcess>
#include <QString>

namespace hanko::test {

// The top-left corner of a PDF's first page rendered at 600 dpi by poppler's
// pdftoppm (a null image when it cannot be rendered).
inline QImage renderPdfCorner(const QString &pdf, int side = 1400)
{
    const QString prefix = pdf + QStringLiteral(".render");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-x"),
                                         QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                                         QStringLiteral("-W"), QString::number(side), QStringLiteral("-H"),
                                         QString::number(side), QStringLiteral("-singlefile"),
                                         QStringLiteral("-png"), pdf, prefix});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The box of the pixels that are clearly not white.
inline QRect inkBox(const QImage &img)
{
    int left = img.width(), top = img.height(), right = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qGreen(row[x]) < 128 || qBlue(row[x]) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace hanko::test
