#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "document/seal_document.h"
#include "nc/nc_settings.h"

namespace hanko {

inline QString ncProgramFileName() { return QStringLiteral("tyokokudata.nc"); }
inline QString mountingFileName() { return QStringLiteral("inzaiset.nc"); }

// The diameter text the passes use: as typed with a frame; without one the
// general-format text of D * (H - 40) / (H - 60), so that the face inside a
// 30-pixel margin spans the diameter. Throws HankoError for a bad diameter.
QString diameterInForce(const QString &typed, bool frame, int H);

// The complete program of the design: header, main and contour passes over
// its carving plane, footer. Validates the settings first and throws HankoError.
QStringList buildNcProgram(const SealDesign &design, const NcSettings &s);

// The comment line that marks a bit change in a program: the cutter the
// passes after it are made for. It stands between "M5" and "M0": a sender that
// knows it changes the bit there (and measures the new one); any other sender
// stops at the "M0".
QString toolChangeLine(const CuttingTool &tool);
// The cutter a line asks for when it is a bit change mark, else nullopt.
std::optional<CuttingTool> toolChangeAt(const QString &line);

// The material mounting program.
QStringList inzaisetProgram();

// The file bytes: ASCII, CR LF after every line.
QByteArray ncFileBytes(const QStringList &lines);

// Writes the lines through a temporary file and a rename; throws HankoError.
void writeNcFile(const QStringList &lines, const QString &path);

} // namespace hanko
