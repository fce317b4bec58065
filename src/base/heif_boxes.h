#pragma once
#include <QByteArray>
#include <QSize>
#include <vector>

namespace hanko {

// The picture sizes that the HEVC sequence headers (SPS) stored in a HEIF
// file's decoder configurations ("hvcC") announce. The HEVC decoder sets up
// its frames by these, whatever size the file's image properties state, so a
// file whose headers announce a huge picture is refused before decoding.
// Boxes or headers that do not read are skipped: libheif judges them.
std::vector<QSize> heifCodedPictureSizes(const QByteArray &file);

} // namespace hanko
