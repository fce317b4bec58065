/*
 * Finds and prepares the folder for the user's files, reads and writes image files, and takes a
 * design image into a SealDocument. dataFilePath goes through preparedDataDir, which creates
 * missing folders, while autosavePath uses dataDir alone and creates nothing. file_read accepts a
 * square image whose side belongs to a size item, makes it bmp1 and derives the three planes from
 * its colour channels. Folder and write failures throw HankoError; the image readers report theirs
 * in the returned value.
 */
#include "sources/design_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "document/hanko_error.h"
#include "document/native_name.h"
#include "document/output_file.h"
#include "document/material_size.h"
#include "document/no_coverage.h"
#include "sources/bounded_image.h"

namespace hanko {

QString dataDir()
{
    const QString env = qEnvironmentVariable("HANKO_DATA_DIR");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir;
}

QString autosavePath() { return QDir(dataDir()).filePath(QStringLiteral("morivel.png")); }

namespace {

QString folderFailure(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込みの許可がありません");
    case EROFS:
        return QStringLiteral("読み取り専用の場所です");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクに空きがありません");
    case ENOTDIR:
    case EEXIST:
        return QStringLiteral("同じ名前のファイルがあり、フォルダを作れません");
    case ENAMETOOLONG:
        return QStringLiteral("パスが長すぎます");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

QString preparedDataDir()
{
    // A relative HANKO_DATA_DIR is resolved against the current directory, so the walk up below
    // has a full path to climb.
    const QString dir = QDir::cleanPath(QDir(dataDir()).absolutePath());
    if (QFileInfo(dir).isDir())
        return dir;
    // A home without the desktop's user folders (root, a minimal install) has
    // no downloads folder: made here, it is the program's own and private.
    QStringList missing;
    // Collects the missing folders with parents first, the order mkdir needs: if only /home/u
    // exists, /home/u/a/b gives /home/u/a, then /home/u/a/b.
    for (QString d = dir; !QFileInfo::exists(d);) {
        missing.prepend(d);
        const QString up = QFileInfo(d).absolutePath();
        // The root is its own parent, so without this stop the climb could go on for ever.
        if (up == d)
            break;
        d = up;
    }
    if (missing.isEmpty())
        missing << dir; // it exists but is no folder
    for (const QString &d : missing) {
        if (::mkdir(QFile::encodeName(d).constData(), 0700) == 0)
            continue;
        // Saved at once, because the file check below may overwrite errno.
        const int error = errno;
        // Another process may have made the folder since the check above; that counts as success.
        // A plain file of the same name does not.
        if (!(error == EEXIST && QFileInfo(d).isDir()))
            throw HankoError(QStringLiteral("保存先のフォルダを作れません: %1\n%2")
                                 .arg(QDir::toNativeSeparators(dir), folderFailure(error)));
    }
    return dir;
}

QString dataFilePath(const QString &name) { return QDir(preparedDataDir()).filePath(name); }

DesignImage readDesignImage(const QString &path)
{
    DesignImage result;
    // A name that is not UTF-8 is opened by its bytes; Qt's reader takes the rest by name.
    QFile byBytes;
    if (hasKeptBytes(path) && !openByBytes(byBytes, path))
        return result;
    // Declared after byBytes and so destroyed before it, since the reader may hold a pointer to
    // that file.
    QImageReader reader;
    if (byBytes.isOpen())
        reader.setDevice(&byBytes);
    else
        reader.setFileName(path);
    if (!reader.canRead())
        return result;
    const QSize header = reader.size();
    const auto isDesignSize = [](QSize s) { return s.width() == s.height() && itemIndexForSide(s.width()) >= 0; };
    // Refuses a wrong size before decoding. A header that gives no size passes here and is judged
    // by the decoded image below.
    if (header.isValid() && !isDesignSize(header)) {
        result.status = DesignImage::Status::NotADesign;
        return result;
    }
    result.image = reader.read();
    if (result.image.isNull())
        return result;
    result.status = isDesignSize(result.image.size()) ? DesignImage::Status::Read : DesignImage::Status::NotADesign;
    // Only a result with status Read keeps its pixels.
    if (result.status != DesignImage::Status::Read)
        result.image = QImage();
    return result;
}

QImage loadImageFile(const QString &path)
{
    QImageReader reader(path);
    const QSize header = reader.size();
    // Judged by the header alone, so a picture over the limit is never decoded; a format that
    // gives no size goes straight to the decoder.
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
    QString error;
    if (!writeOutputBytes(path, encoded.data(), &error))
        throw HankoError(QStringLiteral("ファイルを書き込めません: %1\n%2").arg(displayFileName(path), error));
}

namespace {

// The planes from bmp1's channels: green the stroke, blue the material, red the frame.
HANKO_NO_COVERAGE void readPlanes(SealDocument &doc)
{
    const int S = doc.bmp1.width();
    for (int y = 0; y < S; ++y) {
        // Const access, so reading the pixels cannot make a shared QImage copy itself.
        const uint32_t *row = rowOf(std::as_const(doc.bmp1), y);
        for (int x = 0; x < S; ++x) {
            const uint32_t p = row[x];
            const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            // Blue is tested the other way round from green and red: a white pixel sets stroke and
            // frame but not material, a black one only material. A value of exactly 128 gives 0 in
            // all three planes.
            doc.BmpAry1.at(x, y) = g > 128 ? 1 : 0;
            doc.BmpAryInzai.at(x, y) = b < 128 ? 1 : 0;
            doc.BmpAryWaku.at(x, y) = r > 128 ? 1 : 0;
        }
    }
}

} // namespace

std::optional<int> file_read(SealDocument &doc, const QImage &image)
{
    // A null image is 0 × 0 and would pass for square, so it is ruled out first.
    const int index = image.isNull() || image.width() != image.height() ? -1 : itemIndexForSide(image.width());
    if (index < 0) {
        // bmp1 has not been replaced yet, so its width is still the side of the current design.
        doc.bmp3 = makeBitmap(doc.bmp1.width());
        doc.MyClearner();
        return std::nullopt;
    }
    // readPlanes picks the channels out of 32-bit words, so the format is fixed first. It must
    // also run before MyClearner renders bmp1 again, while bmp1 still holds the file's pixels.
    doc.bmp1 = image.convertToFormat(QImage::Format_ARGB32);
    readPlanes(doc);
    doc.MyClearner();
    doc.clearOverlay();
    return index;
}

QString withDesignExtension(const QString &name)
{
    // Compared with case, so "a.PNG" becomes "a.PNG.png".
    const QString tail = name.right(4);
    if (tail == QStringLiteral(".png") || tail == QStringLiteral(".bmp"))
        return name;
    return name + QStringLiteral(".png");
}

} // namespace hanko
