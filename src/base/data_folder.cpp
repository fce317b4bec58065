#include "base/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "base/hanko_error.h"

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
    const QString dir = QDir::cleanPath(QDir(dataDir()).absolutePath());
    if (QFileInfo(dir).isDir())
        return dir;
    // A home without the desktop's user folders (root, a minimal install) has
    // no downloads folder: made here, it is the program's own and private.
    QStringList missing;
    for (QString d = dir; !QFileInfo::exists(d);) {
        missing.prepend(d);
        const QString up = QFileInfo(d).absolutePath();
        if (up == d)
            break;
        d = up;
    }
    if (missing.isEmpty())
        missing << dir; // it exists but is no folder
    for (const QString &d : missing) {
        if (::mkdir(QFile::encodeName(d).constData(), 0700) == 0)
            continue;
        const int error = errno;
        if (!(error == EEXIST && QFileInfo(d).isDir()))
            throw HankoError(QStringLiteral("保存先のフォルダを作れません: %1\n%2")
                                 .arg(QDir::toNativeSeparators(dir), folderFailure(error)));
    }
    return dir;
}

QString dataFilePath(const QString &name) { return QDir(preparedDataDir()).filePath(name); }

} // namespace hanko
