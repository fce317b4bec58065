#pragma once
#include <QString>
#include <QStringList>

#include "machine/face_map.h"

namespace hanko {

// The longest piece a cutting move is cut into, so that the tool follows a
// tilted or bowed face closely enough (0.5 mm: 0.007 mm on a face tilted
// 0.2 mm over 15 mm).
constexpr double kFacePieceMm = 0.5;

// Whether the program was already made to follow a face map (its header line
// says so): following it again would correct twice.
bool followsFaceMap(const QStringList &program);

// The program made to follow the face: every move that cuts (below Z 0) cut
// into pieces of at most pieceMm across the face, each piece's end raised or
// lowered by the map's height there; every move above the face raised by the
// map's highest point, so travel keeps its height over the whole face. The
// first line says the program follows a map. Throws HankoError naming the
// line for what cannot be followed (arcs, incremental or machine coordinates,
// offsets, a cut before X and Y are known) and for a program that already
// follows a map.
QStringList followFaceMap(const QStringList &program, const FaceMap &map, double pieceMm = kFacePieceMm);

// "面の補正：有効（高低差 0.08 mm）" / "面の補正：無効".
QString faceCorrectionText(const FaceMap *map);

} // namespace hanko
