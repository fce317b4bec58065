#include "base/bounded_image.h"
#include "base/heif_boxes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <libheif/heif.h>
#include <limits>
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

// The most that a photo's planes, as libheif decodes them without converting,
// may take: the RGBA picture and its ARGB copy of a 32-megapixel photo, what
// the import has always held at once for the largest HEIC it took.
constexpr qint64 kMaxHeifPlaneBytes = 2 * kMaxPicturePixels * 4;

// The longest side of a HEIF image or grid canvas libheif may set up.
constexpr int kMaxHeifSide = 16384;

// The planes at the worst chroma (4:4:4), one or two bytes a sample. A coded
// header may state sides up to the largest int: the count saturates, never wraps.
qint64 heifPlaneBytes(QSize size, int bitsPerSample)
{
    const qint64 perPixel = 3 * (bitsPerSample > 8 ? 2 : 1);
    const qint64 pixels = qint64(std::max(size.width(), 0)) * std::max(size.height(), 0);
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    return pixels > most / perPixel ? most : pixels * perPixel;
}

// Y'CbCr to R'G'B' by the picture's own matrix and range (BT.601 full range,
// libheif's assumption, when the file says nothing).
struct YcbcrRule {
    double kr = 0.299, kb = 0.114;
    bool fullRange = true;
};

YcbcrRule ycbcrRuleOf(const heif_image_handle *handle)
{
    YcbcrRule rule;
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return rule;
    switch (nclx->matrix_coefficients) {
    case heif_matrix_coefficients_ITU_R_BT_709_5:
        rule.kr = 0.2126, rule.kb = 0.0722;
        break;
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance:
    case heif_matrix_coefficients_ITU_R_BT_2020_2_constant_luminance:
        rule.kr = 0.2627, rule.kb = 0.0593;
        break;
    default:
        break;
    }
    rule.fullRange = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return rule;
}

// Decodes without conversion and averages each output pixel's box of the
// source planes, so that nothing of full size exists but libheif's own planes.
QImage readHeifInPlanes(heif_image_handle *handle, QSize size, const QString &name)
{
    heif_image *rawImage = nullptr;
    const heif_error e = heif_decode_image(handle, &rawImage, heif_colorspace_undefined, heif_chroma_undefined, nullptr);
    if (e.code != heif_error_Ok)
        throw HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, QString::fromUtf8(e.message)));
    std::unique_ptr<heif_image, HeifImageFree> decoded(rawImage);
    const heif_colorspace space = heif_image_get_colorspace(rawImage);
    const heif_chroma chroma = heif_image_get_chroma_format(rawImage);
    const bool planarRgb = space == heif_colorspace_RGB && chroma == heif_chroma_444;
    const bool mono = space == heif_colorspace_monochrome || chroma == heif_chroma_monochrome;
    if (!planarRgb && !mono && space != heif_colorspace_YCbCr)
        throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    const heif_channel channels[3] = {planarRgb ? heif_channel_R : heif_channel_Y,
                                      planarRgb ? heif_channel_G : heif_channel_Cb,
                                      planarRgb ? heif_channel_B : heif_channel_Cr};
    struct Plane {
        const uint8_t *data = nullptr;
        int stride = 0, width = 0, height = 0, bits = 8;
    } planes[3];
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        Plane &p = planes[c];
        p.data = heif_image_get_plane_readonly(rawImage, channels[c], &p.stride);
        p.width = heif_image_get_width(rawImage, channels[c]);
        p.height = heif_image_get_height(rawImage, channels[c]);
        p.bits = heif_image_get_bits_per_pixel_range(rawImage, channels[c]);
        if (!p.data || p.width <= 0 || p.height <= 0 || p.bits < 1 || p.bits > 16)
            throw HankoError(QStringLiteral("画像として読み込めないファイルです: %1").arg(name));
    }
    const int W = planes[0].width, H = planes[0].height;
    const QSize out = QSize(W, H).scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // The mean of a plane over the source box [x0, x1) x [y0, y1) of the first plane.
    const auto mean = [&](const Plane &p, qint64 x0, qint64 x1, qint64 y0, qint64 y1) {
        const qint64 px0 = x0 * p.width / W, py0 = y0 * p.height / H;
        const qint64 px1 = std::max(px0 + 1, (x1 * p.width + W - 1) / W), py1 = std::max(py0 + 1, (y1 * p.height + H - 1) / H);
        quint64 sum = 0;
        for (qint64 y = py0; y < std::min<qint64>(py1, p.height); ++y) {
            const uint8_t *row = p.data + y * p.stride;
            for (qint64 x = px0; x < std::min<qint64>(px1, p.width); ++x)
                sum += p.bits > 8 ? reinterpret_cast<const uint16_t *>(row)[x] : row[x];
        }
        const qint64 n = (std::min<qint64>(py1, p.height) - py0) * (std::min<qint64>(px1, p.width) - px0);
        return n > 0 ? double(sum) / double(n) / double((1 << p.bits) - 1) : 0.0;
    };
    const YcbcrRule rule = ycbcrRuleOf(handle);
    const auto level = [](double v) { return std::clamp(int(v * 255 + 0.5), 0, 255); };
    QImage image(out, QImage::Format_ARGB32);
    if (image.isNull())
        throw HankoError(tooLargeMessage(size, name));
    for (int oy = 0; oy < out.height(); ++oy) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(oy));
        const qint64 y0 = qint64(oy) * H / out.height(), y1 = std::max(y0 + 1, qint64(oy + 1) * H / out.height());
        for (int ox = 0; ox < out.width(); ++ox) {
            const qint64 x0 = qint64(ox) * W / out.width(), x1 = std::max(x0 + 1, qint64(ox + 1) * W / out.width());
            double a = mean(planes[0], x0, x1, y0, y1);
            if (mono) {
                if (!rule.fullRange)
                    a = (a * 255 - 16) / 219;
                const int g = level(a);
                line[ox] = qRgb(g, g, g);
                continue;
            }
            double b = mean(planes[1], x0, x1, y0, y1), c = mean(planes[2], x0, x1, y0, y1);
            if (planarRgb) {
                line[ox] = qRgb(level(a), level(b), level(c));
                continue;
            }
            if (rule.fullRange) {
                b -= 128.0 / 255, c -= 128.0 / 255;
            } else {
                a = (a * 255 - 16) / 219, b = (b * 255 - 128) / 224, c = (c * 255 - 128) / 224;
            }
            const double r = a + 2 * (1 - rule.kr) * c, bl = a + 2 * (1 - rule.kb) * b;
            const double g = (a - rule.kr * r - rule.kb * bl) / (1 - rule.kr - rule.kb);
            line[ox] = qRgb(level(r), level(g), level(bl));
        }
    }
    return image;
}

QImage readHeif(const QByteArray &data, const QString &name)
{
    const auto failed = [&](const heif_error &e) {
        if (e.subcode == heif_suberror_Security_limit_exceeded)
            return HankoError(QStringLiteral("画像が大きすぎます: %1\n3200 万ピクセル以下の画像を選んでください。").arg(name));
        return HankoError(QStringLiteral("画像を読み込めません: %1\n%2").arg(name, QString::fromUtf8(e.message)));
    };
    // The decoder sets up its frames at the size its own headers announce.
    for (const QSize coded : heifCodedPictureSizes(data))
        if (heifPlaneBytes(coded, 8) > kMaxHeifPlaneBytes)
            throw HankoError(tooLargeMessage(coded, name));
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    // libheif sizes a grid image's canvas by the grid's own description, which
    // need not match the image's stated size: no side beyond what an accepted
    // photo can have.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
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
    // libheif decodes only at full size: a photo over the pixel limit is
    // decoded in its own planes, without the full-size RGBA copy, and scaled down.
    if (qint64(size.width()) * size.height() > kMaxPicturePixels) {
        const int depth = std::max(heif_image_handle_get_luma_bits_per_pixel(rawHandle),
                                   heif_image_handle_get_chroma_bits_per_pixel(rawHandle));
        if (heifPlaneBytes(size, depth) > kMaxHeifPlaneBytes)
            throw HankoError(tooLargeMessage(size, name));
        return readHeifInPlanes(rawHandle, size, name);
    }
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
