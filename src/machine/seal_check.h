#pragma once
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "document/seal_document.h"
#include "nc/nc_settings.h"

namespace hanko {

// What "印影チェック" can find in a design and its making.
enum class FindingKind {
    ThinStroke,      // a stroke the impression's rule wipes out
    ThinGap,         // a white-text gap the impression closes
    EatenStroke,     // a stroke the tool cuts away
    ThinnedStroke,   // a character the tool cuts much thinner
    UnopenedGap,     // a gap the tool cannot get into
    FrameBroken,     // the border prints with a long gap
    TouchesFrame,    // a stroke runs into the frame
    OutsideMaterial, // design off the material
    BlankFace,       // nothing on the face
    RegisteredSize,  // 実印: outside the 8-25 mm square rule
    RegisteredFrame, // 実印: no frame, or too much of it missing
    RegisteredNote,  // 実印: what the program cannot check
};

// Serious findings are asked about before a program is made or an order sent;
// notes are reminders and do not count as findings.
enum class FindingSeverity { Serious, Warning, Note };

struct SealFinding {
    FindingKind kind = FindingKind::ThinStroke;
    FindingSeverity severity = FindingSeverity::Serious;
    QString sentence; // what is wrong, plain Japanese
    QString advice;   // what to do about it
    // Where: mm from the face's centre (x right, y up) at the engraving's
    // scale, the design cell there, and the design cells it covers.
    double xMm = 0, yMm = 0;
    QPoint cell;
    QRect area;
};

struct SealCheckOptions {
    bool registered = false; // the seal is to be a 実印
    bool cut = true;         // simulate the cut (the slow part)
};

struct SealCheckResult {
    std::vector<SealFinding> findings; // serious first, then by kind and size
    // 工具径補正 is off and turning it on would keep the strokes the tool eats
    // without closing more than kCompensationStandingLimitMm2 of gaps besides.
    bool compensationSaves = false;
    double compensatedLeftStandingMm2 = 0;

    bool hasSerious() const;
    int count() const; // findings that are not notes
};

// The largest share of the border a print may miss before it is a finding,
// and the share at which city offices refuse a 実印.
constexpr double kFrameGapShare = 0.10;
constexpr double kRegisteredFrameGapShare = 0.30;
// What compensation may leave standing, at most, for the check to offer it.
constexpr double kCompensationStandingLimitMm2 = 3;

// Checks a design as s would engrave it. Throws HankoError for settings the
// program could not be made with.
SealCheckResult checkSeal(const SealDesign &design, const NcSettings &s, const SealCheckOptions &options = {});

// The width in cells that a straight stroke needs to print in either direction.
int smallestPrintingWidth();

// "thin-stroke", "eaten-stroke", ...: the command line's and the tools' name.
QString findingKindId(FindingKind kind);
// "印影に出ない線", ...: the panel's name.
QString findingKindLabel(FindingKind kind);
QString findingSeverityId(FindingSeverity severity);
// "X -1.20 Y 3.05 mm (画素 146, 109)"
QString findingPlace(const SealFinding &f);
// One line: kind, place, sentence and advice, tab-separated.
QString findingLine(const SealFinding &f);
QJsonObject findingJson(const SealFinding &f);

} // namespace hanko
