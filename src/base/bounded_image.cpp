#include "base/bounded_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <libheif/heif.h>
#include <memory>

#include "base/hanko_error.h"
#include "base/native_name.h"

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
    QFile f;
    return openByBytes(f, path) ? f.read(64) : QByteArray();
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
    QFile f;
    if (!openByBytes(f, path))
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, systemErrorText(errno)));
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

// True when libjpeg will hold the whole picture's coefficients while decoding,
// whatever size it is asked for: a progressive JPEG, or one whose first scan
// does not carry every component (libjpeg's "multiple scans"). Such a file is
// decoded by eighths no cheaper than whole, so the pixel limit applies to it.
// The walk reads only the segment headers up to the first scan; anything it
// cannot follow counts as whole.
bool jpegKeepsWholePicture(QIODevice &d)
{
    if (!d.isOpen() || d.isSequential() || !d.seek(0))
        return true;
    const auto byte = [&d]() -> int {
        char c = 0;
        return d.getChar(&c) ? quint8(c) : -1;
    };
    const auto word = [&]() -> int {
        const int hi = byte(), lo = byte();
        return hi < 0 || lo < 0 ? -1 : hi << 8 | lo;
    };
    if (word() != 0xFFD8)
        return true;
    int frameComponents = -1;
    bool progressive = false;
    for (;;) {
        int b = byte();
        if (b != 0xFF)
            return true;
        int marker = byte();
        while (marker == 0xFF)
            marker = byte();
        if (marker < 0)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const int length = word();
        if (length < 2)
            return true;
        const qint64 next = d.pos() + length - 2;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // SOF0, SOF1 and SOF9 are sequential; the rest (progressive, lossless,
            // hierarchical) decode whole or not at all.
            progressive = marker != 0xC0 && marker != 0xC1 && marker != 0xC9;
            if (!d.seek(d.pos() + 5))
                return true;
            frameComponents = byte();
        } else if (marker == 0xDA) {
            const int scanComponents = byte();
            return progressive || frameComponents < 1 || scanComponents < frameComponents;
        } else if (marker == 0xD9) {
            return true;
        }
        if (!d.seek(next))
            return true;
    }
}

QImage readBounded(QImageReader &reader, QIODevice &scan, const QString &name)
{
    reader.setAutoTransform(true); // camera photos stand the right way up
    if (!reader.canRead())
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    const QSize header = reader.size();
    if (header.isValid()) {
        if (header.isEmpty())
            throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
        const int longest = std::max(header.width(), header.height());
        const bool scaledWhileDecoding =
            reader.format() == "jpeg" && longest <= kMaxJpegSide && !jpegKeepsWholePicture(scan);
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
        if (heif_context_read_from_file(context.get(), fileNameBytes(path).constData(), nullptr).code !=
                heif_error_Ok ||
            heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok)
            return QSize();
        const QSize size(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        heif_image_handle_release(handle);
        return size;
    }
    QFile byBytes;
    if (hasKeptBytes(path) && !openByBytes(byBytes, path))
        return QSize();
    QImageReader reader;
    if (byBytes.isOpen())
        reader.setDevice(&byBytes);
    else
        reader.setFileName(path);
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
    const QString name = displayFileName(QFileInfo(path).fileName());
    const InputFileCheck check = checkInputFile(path);
    if (!check.regular)
        throw HankoError(QStringLiteral("%1: %2").arg(check.problem, displayFileName(path)));
    if (isHeif(headOf(path)))
        return readHeifFile(path, name);
    // A name that is not UTF-8 is opened by its bytes; Qt's reader takes the rest by name.
    QFile byBytes;
    if (hasKeptBytes(path) && !openByBytes(byBytes, path))
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, systemErrorText(errno)));
    QImageReader reader;
    if (byBytes.isOpen())
        reader.setDevice(&byBytes);
    else
        reader.setFileName(path);
    QFile scan;
    openByBytes(scan, path);
    return readBounded(reader, scan, name);
}

QImage readPictureData(const QByteArray &data, const QByteArray &format, const QString &name)
{
    if (isHeif(data.left(64)))
        return readHeif(data, name);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QBuffer scan;
    scan.setData(data);
    scan.open(QIODevice::ReadOnly);
    return readBounded(reader, scan, name);
}

} // namespace hanko
