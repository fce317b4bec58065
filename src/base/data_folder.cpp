/*
 * Picks the shared folder afresh on every call and puts the autosave file inside it.
 */
#include "base/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace hanko {

QString dataDir()
{
    const QString env = qEnvironmentVariable("HANKO_DATA_DIR");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt returns an empty string when it can find no such location.
    if (dir.isEmpty())
        dir = QDir::homePath();
    return dir;
}

QString autosavePath() { return QDir(dataDir()).filePath(QStringLiteral("morivel.png")); }

} // namespace hanko
