/*
 * Turns a picture file, or picture bytes held in memory, into an ARGB32 image of limited size.
 * Both readers prepare a QImageReader and pass it to readBounded, which judges the size in the
 * header before decoding, so an oversized picture is refused before its pixels take memory.
 * Failures there are thrown as HankoError with the name to show; imageHeaderSize returns an
 * invalid size instead.
 */
#include "sources/bounded_image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include "document/hanko_error.h"

namespace hanko {

QSize imageHeaderSize(const QString &path)
{
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

namespace {

QImage readBounded(QImageReader &reader, const QString &name)
{
    reader.setAutoTransform(true); // camera photos stand the right way up
    if (!reader.canRead())
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    const QSize header = reader.size();
    if (header.isValid()) {
        if (header.isEmpty())
            throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
        // Multiplied in 64 bits: 50000 × 50000 is 2,500,000,000, more than a 32-bit int holds.
        if (qint64(header.width()) * header.height() > kMaxPicturePixels)
            throw HankoError(QStringLiteral("画像が大きすぎます（%1 × %2 ピクセル）: %3\n"
                                            "3200 万ピクセル以下の画像を選んでください。")
                                 .arg(header.width())
                                 .arg(header.height())
                                 .arg(name));
        if (std::max(header.width(), header.height()) > kMaxPictureSide) {
            const QSize scaled = header.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
            // A very thin picture can scale to a side of 0, so both sides are kept at 1 or more.
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
    }
    // A format whose header gives no size still decodes under Qt's allocation limit.
    QImage image = reader.read();
    if (image.isNull())
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, reader.errorString()));
    // Catches a picture whose header gave no size and so was decoded unscaled.
    if (std::max(image.width(), image.height()) > kMaxPictureSide)
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage readPicture(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        throw HankoError(QStringLiteral("ファイルが見つかりません: %1").arg(path));
    QImageReader reader(path);
    return readBounded(reader, name);
}

QImage readPictureData(const QByteArray &data, const QByteArray &format, const QString &name)
{
    // The reader holds only a pointer to this buffer, which must outlive the decoding.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return readBounded(reader, name);
}

} // namespace hanko
