/*
 * Moves pictures between Qt images and clipboard data, and turns a pasted picture into floating
 * ink. Writing goes through dibBlock; reading back wraps the block with bmpFileFromDib so that the
 * ordinary BMP decoder can take it. clipboardPicture instead picks among the offered image
 * formats. Its result suits pasteIntoSelection, which scales the picture to the design and decides
 * ink or ground cell by cell.
 */
#include "shapes/clipboard_format.h"

#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QtEndian>

#include "base/hanko_error.h"
#include "shapes/raster_common.h"
#include "base/bounded_image.h"

namespace hanko {

namespace {
void put32(char *p, quint32 v) { qToLittleEndian(v, p); }
void put16(char *p, quint16 v) { qToLittleEndian(v, p); }

// A picture as this program's copy makes it: only transparent and opaque green pixels.
bool isOurSelection(const QImage &img)
{
    // A picture with no visible pixel passes too, so a fully transparent one counts as ours.
    for (int y = 0; y < img.height(); ++y) {
        const uint32_t *row = rowOf(img, y);
        for (int x = 0; x < img.width(); ++x)
            if (row[x] != kStroke && (row[x] >> 24) != 0)
                return false;
    }
    return true;
}
} // namespace

QByteArray dibBlock(const QImage &bitmap)
{
    const QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // Widened before multiplying, so a large picture does not overflow int.
    const qsizetype pixels = qsizetype(w) * h * 4;
    // Zero filling also sets the header fields that are not written below.
    QByteArray block(40 + pixels, '\0');
    char *d = block.data();
    put32(d, 40);
    put32(d + 4, quint32(w <= 0 ? 1 : w));
    // The negative height is stored in two's complement: 2 rows become 0xFFFFFFFE.
    put32(d + 8, quint32(h <= 0 ? -1 : -h));
    put16(d + 12, 1);
    put16(d + 14, 32);
    for (int y = 0; y < h; ++y) {
        const uint32_t *row = rowOf(img, y);
        char *out = d + 40 + qsizetype(y) * w * 4;
        for (int x = 0; x < w; ++x)
            put32(out + x * 4, row[x]);
    }
    return block;
}

QByteArray bmpFileFromDib(const QByteArray &block)
{
    QByteArray file(14, '\0');
    char *d = file.data();
    put16(d, 0x4D42);
    put32(d + 2, quint32(block.size() + 14));
    // The block starts with its own header size, so a 40-byte header puts the pixels at offset 54.
    // A block under 4 bytes gives 0 instead of a read past its end.
    const quint32 headerSize = block.size() >= 4 ? qFromLittleEndian<quint32>(block.constData()) : 0;
    put32(d + 10, headerSize + 14);
    return file + block;
}

QImage readDib(const QByteArray &block)
{
    // Another program's block may claim any size: the bounded reader looks
    // at the header before it decodes.
    try {
        return readPictureData(bmpFileFromDib(block), "BMP", QStringLiteral("clipboard"));
    } catch (const HankoError &) {
        return {};
    }
}

QImage clipboardPicture(const QMimeData *mime, bool ours)
{
    if (!mime)
        return {};
    // Ours is already a picture. Another program's is decoded here, not by
    // the platform's clipboard, which would decode any size it is given.
    if (ours)
        return qvariant_cast<QImage>(mime->imageData());
    QStringList formats = mime->formats().filter(QRegularExpression(QStringLiteral("^image/")));
    // Lossless forms first, as other programs offer several.
    for (const char *preferred : {"image/bmp", "image/png"}) {
        // Each format found moves to the front, so PNG, handled last, ends up before BMP. One that
        // is not offered is not added.
        if (formats.removeAll(QLatin1String(preferred)))
            formats.prepend(QLatin1String(preferred));
    }
    // The first format with data decides; if decoding it throws, the later ones are not tried.
    for (const QString &format : formats) {
        const QByteArray data = mime->data(format);
        if (!data.isEmpty())
            return readPictureData(data, {}, QStringLiteral("クリップボードの画像"));
    }
    return {};
}

void pasteIntoSelection(SealDocument &doc, const QImage &picture)
{
    raster::sizeOverlay(doc.selection, doc.design);
    const int W = doc.design.bitmap.width(), H = doc.design.bitmap.height();
    QImage stretched(W, H, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; for a null picture this fill is the whole content, and no
    // cell becomes ink.
    stretched.fill(0);
    if (!picture.isNull()) {
        QPainter p(&stretched);
        // Smoothing would blend green with transparent at the edges, and isOurSelection would then
        // reject our own picture.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect(0, 0, W, H), picture.convertToFormat(QImage::Format_ARGB32), picture.rect());
    }
    const bool ours = isOurSelection(stretched);
    const int w = raster::width(doc.design), h = raster::height(doc.design);
    for (int y = 0; y < h; ++y) {
        const uint32_t *in = rowOf(stretched, y);
        uint32_t *overlay = rowOf(doc.selection.overlay, y);
        for (int x = 0; x < w; ++x) {
            const uint32_t c = in[x];
            bool on;
            if (ours) {
                on = c == kStroke;
            } else {
                // Transparent is ground; otherwise dark (luma below half) is ink.
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                // The weights add up to 1000: grey 127 gives 127000 and is ink, grey 128 gives
                // 128000 and is ground. Pure red (76245) is ink, pure green (149685) is ground.
                on = (c >> 24) >= 121 && (r * 299 + g * 587 + b * 114) < 128 * 1000;
            }
            raster::setSelected(doc.selection, x, y, overlay[x], on);
        }
    }
    doc.transform.offsetX = doc.transform.offsetY = 0;
    doc.transform.bendX = doc.transform.bendY = doc.transform.thickenX = doc.transform.thickenY = 0;
}

} // namespace hanko
