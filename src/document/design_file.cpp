#include "document/design_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "base/hanko_error.h"
#include "base/native_name.h"
#include "base/output_file.h"
#include "document/material_size.h"
#include "document/no_coverage.h"
#include "base/bounded_image.h"

namespace hanko {

namespace {

// A design file is a PNG or a BMP. Named by its first bytes, it is decoded
// without asking every picture-format plugin (TIFF, WebP ...) whether the
// file is theirs: those load only for a picture of their own.
QByteArray designFormatOf(QIODevice *device)
{
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return {};
    const QByteArray head = device->peek(8);
    if (head == QByteArrayLiteral("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("BM"))
        return "bmp";
    return {};
}

} // namespace

DesignImage readDesignImage(const QString &path)
{
    DesignImage result;
    // A name that is not UTF-8 is opened by its bytes; Qt's reader takes the rest by name.
    QFile byBytes;
    if (hasKeptBytes(path) && !openByBytes(byBytes, path))
        return result;
    QImageReader reader;
    if (byBytes.isOpen())
        reader.setDevice(&byBytes);
    else
        reader.setFileName(path);
    if (const QByteArray format = designFormatOf(reader.device()); !format.isEmpty()) {
        reader.setFormat(format);
        // Else Qt still asks every plugin whether the bytes are theirs.
        reader.setAutoDetectImageFormat(false);
    }
    if (!reader.canRead())
        return result;
    const QSize header = reader.size();
    const auto isDesignSize = [](QSize s) { return s.width() == s.height() && itemIndexForSide(s.width()) >= 0; };
    if (header.isValid() && !isDesignSize(header)) {
        result.status = DesignImage::Status::NotADesign;
        return result;
    }
    result.image = reader.read();
    if (result.image.isNull())
        return result;
    result.status = isDesignSize(result.image.size()) ? DesignImage::Status::Read : DesignImage::Status::NotADesign;
    if (result.status != DesignImage::Status::Read)
        result.image = QImage();
    return result;
}

QImage loadImageFile(const QString &path)
{
    QImageReader reader(path);
    const QSize header = reader.size();
    if (header.isValid() && qint64(header.width()) * header.height() > kMaxPicturePixels)
        return QImage();
    return reader.read();
}

void writeImageAtomically(const QImage &image, const QString &path)
{
    const QByteArray format = path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive) ? "BMP" : "PNG";
    // Encoded in memory first: an encoder that meets a full disk half way
    // prints its own complaint and says nothing of the cause.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    if (!image.save(&encoded, format.constData()))
        throw HankoError(QStringLiteral("画像を作れません: %1").arg(displayFileName(path)));
    writeOutput(path, encoded.data());
}

namespace {

// The planes from the bitmap's channels: green the stroke, blue the material, red the frame.
HANKO_NO_COVERAGE void readPlanes(SealDesign &design)
{
    const int S = design.bitmap.width();
    for (int y = 0; y < S; ++y) {
        const uint32_t *row = rowOf(std::as_const(design.bitmap), y);
        for (int x = 0; x < S; ++x) {
            const uint32_t p = row[x];
            const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            design.strokes.at(x, y) = g > 128 ? 1 : 0;
            design.material.at(x, y) = b < 128 ? 1 : 0;
            design.frame.at(x, y) = r > 128 ? 1 : 0;
        }
    }
}

} // namespace

std::optional<int> file_read(SealDocument &doc, const QImage &image)
{
    const int index = image.isNull() || image.width() != image.height() ? -1 : itemIndexForSide(image.width());
    if (index < 0) {
        doc.selection.overlay = makeBitmap(doc.design.bitmap.width());
        doc.design.readBitmap();
        return std::nullopt;
    }
    doc.design.bitmap = image.convertToFormat(QImage::Format_ARGB32);
    readPlanes(doc.design);
    doc.design.readBitmap();
    doc.clearOverlay();
    return index;
}

QString withDesignExtension(const QString &name)
{
    const QString tail = name.right(4);
    if (tail == QStringLiteral(".png") || tail == QStringLiteral(".bmp"))
        return name;
    return name + QStringLiteral(".png");
}

} // namespace hanko
