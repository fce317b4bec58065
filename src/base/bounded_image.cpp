#include "base/bounded_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <libheif/heif.h>
#include <memory>

#include "base/hanko_error.h"

namespace hanko {

namespace {

// Phones store HEIC/HEIF, which Qt cannot read: libheif decodes those.
bool isHeif(const QByteArray &head)
{
    const auto kind = heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_yes_unsupported;
}

QByteArray headOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(64) : QByteArray();
}

QString tooLargeMessage(QSize size, const QString &name)
{
    return QStringLiteral("画像が大きすぎます（%1 × %2 ピクセル）: %3\n"
                          "3200 万ピクセル以下の画像を選んでください。")
        .arg(size.width())
        .arg(size.height())
        .arg(name);
}

QImage fitToMaxSide(QImage image)
{
    if (std::max(image.width(), image.height()) > kMaxPictureSide)
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return std::move(image).convertToFormat(QImage::Format_ARGB32);
}

struct HeifContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct HeifImageFree {
    void operator()(heif_image *i) const { heif_image_release(i); }
};

QImage readHeif(const QByteArray &data, const QString &name)
{
    const auto failed = [&](const heif_error &e) {
        return HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, QString::fromUtf8(e.message)));
    };
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()),
                                                              nullptr);
    if (e.code != heif_error_Ok)
        throw failed(e);
    heif_image_handle *rawHandle = nullptr;
    e = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (e.code != heif_error_Ok)
        throw failed(e);
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle(rawHandle);
    const QSize size(heif_image_handle_get_width(rawHandle), heif_image_handle_get_height(rawHandle));
    if (size.isEmpty())
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    // libheif decodes only at full size.
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        throw HankoError(tooLargeMessage(size, name));
    heif_image *rawImage = nullptr;
    // The file's rotation and mirroring are applied, as a camera photo's orientation is.
    e = heif_decode_image(rawHandle, &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (e.code != heif_error_Ok)
        throw failed(e);
    std::unique_ptr<heif_image, HeifImageFree> decoded(rawImage);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int h = heif_image_get_height(rawImage, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0)
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    const QImage view(plane, w, h, stride, QImage::Format_RGBA8888);
    return fitToMaxSide(view.convertToFormat(QImage::Format_ARGB32));
}

// The longest a HEIF file may be; its pixels are bounded separately.
constexpr qint64 kMaxHeifBytes = 256LL * 1024 * 1024;

QImage readHeifFile(const QString &path, const QString &name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, f.errorString()));
    if (f.size() > kMaxHeifBytes)
        throw HankoError(QStringLiteral("画像ファイルが大きすぎます: %1").arg(name));
    return readHeif(f.readAll(), name);
}

// JPEG decodes at k/8 of its size (libjpeg's DCT scaling), so a large photo never
// exists in memory at full size. The size asked for is such an exact eighth.
QSize jpegDecodeSize(QSize header)
{
    const int longest = std::max(header.width(), header.height());
    const int eighths = std::max(1, 8 * kMaxPictureSide / longest);
    return QSize(std::max(1, header.width() * eighths / 8), std::max(1, header.height() * eighths / 8));
}

QImage readBounded(QImageReader &reader, const QString &name)
{
    reader.setAutoTransform(true); // camera photos stand the right way up
    if (!reader.canRead())
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    const QSize header = reader.size();
    if (header.isValid()) {
        if (header.isEmpty())
            throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
        const int longest = std::max(header.width(), header.height());
        const bool scaledWhileDecoding = reader.format() == "jpeg" && longest <= kMaxJpegSide;
        if (qint64(header.width()) * header.height() > kMaxPicturePixels && !scaledWhileDecoding)
            throw HankoError(tooLargeMessage(header, name));
        if (longest > kMaxPictureSide) {
            if (scaledWhileDecoding) {
                reader.setScaledSize(jpegDecodeSize(header));
            } else {
                const QSize scaled = header.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio);
                reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
            }
        }
    }
    // A format whose header gives no size still decodes under Qt's allocation limit.
    QImage image = reader.read();
    if (image.isNull())
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, reader.errorString()));
    return fitToMaxSide(std::move(image));
}

} // namespace

QSize imageHeaderSize(const QString &path)
{
    if (isHeif(headOf(path))) {
        std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
        heif_image_handle *handle = nullptr;
        if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
            return QSize();
        const QSize size(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        heif_image_handle_release(handle);
        return size;
    }
    QImageReader reader(path);
    return reader.canRead() ? reader.size() : QSize();
}

QString pictureFileFilter()
{
    QStringList patterns;
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(suffix).toLower();
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    patterns.removeDuplicates();
    patterns.sort();
    return QStringLiteral("画像 (%1);;すべてのファイル (*)").arg(patterns.join(QLatin1Char(' ')));
}


QImage readPicture(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile())
        throw HankoError(QStringLiteral("ファイルが見つかりません: %1").arg(path));
    if (isHeif(headOf(path)))
        return readHeifFile(path, name);
    QImageReader reader(path);
    return readBounded(reader, name);
}

QImage readPictureData(const QByteArray &data, const QByteArray &format, const QString &name)
{
    if (isHeif(data.left(64)))
        return readHeif(data, name);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return readBounded(reader, name);
}

} // namespace hanko
