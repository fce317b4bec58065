#pragma once
#include <QString>

namespace hanko {

// The shared downloads folder: HANKO_DATA_DIR when set, else the user's downloads folder.
QString dataDir();
QString autosavePath(); // dataDir() + "/morivel.png"

} // namespace hanko
