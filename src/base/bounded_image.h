#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace hanko {

// Pictures larger than this are refused from the header, before a pixel is
// decoded: 32 megapixels is Qt's own default allocation limit at 4 bytes a
// pixel, and more than any camera photo that people import.
constexpr qint64 kMaxPicturePixels = 32LL * 1024 * 1024;
// Pictures are decoded down to this longest side: the cut-out never needs more.
constexpr int kMaxPictureSide = 4096;
// A JPEG is decoded scaled (by eighths), so the pixel limit does not apply to it up
// to this longest side, whose eighth is kMaxPictureSide.
constexpr int kMaxJpegSide = 8 * kMaxPictureSide;

// The size a file's header gives without decoding; invalid when the file is
// not an image or its format does not say.
QSize imageHeaderSize(const QString &path);

// Reads a picture for the import (every format Qt reads, and HEIC/HEIF), as
// ARGB32, its longest side at most kMaxPictureSide. Throws HankoError when the
// file is missing, not an image, truncated or, where the format cannot be
// decoded scaled, larger than kMaxPicturePixels.
QImage readPicture(const QString &path);

// The open dialog's filter: every picture format that readPicture reads, then all files.
QString pictureFileFilter();

// The same for a picture held in memory (the clipboard's): format as Qt names
// it ("BMP", "PNG"), empty to guess from the bytes; name for the messages.
QImage readPictureData(const QByteArray &data, const QByteArray &format, const QString &name);

} // namespace hanko
