#pragma once
#include <QString>

namespace hanko {

// The shared downloads folder: HANKO_DATA_DIR when set, else the user's downloads folder.
QString dataDir();
QString autosavePath(); // dataDir() + "/morivel.png"
// The folder before something is written into it: made when missing, with its
// parents (0700 each). Throws HankoError with the path and the reason when it
// cannot be made.
QString preparedDataDir();
// A file in that folder, for writing.
QString dataFilePath(const QString &name);

} // namespace hanko
