#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "machine/grbl_codes.h"

namespace hanko {

// The one reader of G-code lines on the machine side: a line becomes a block
// of words the way GRBL 1.1 reads it, or GRBL's error number. The simulator,
// the planner, the job record and the resume all read through it.

// GRBL keeps at most this many characters of a line (blanks and comments not
// counted); a longer line is answered "error:11".
constexpr int kGrblLineChars = 79;

// Whether GRBL acts on this byte the moment it arrives, wherever it stands in
// a line (status, hold, resume, reset and every byte of 0x80 and above).
constexpr bool isGrblRealtimeByte(unsigned char c) { return c == '?' || c == '!' || c == '~' || c == 0x18 || c >= 0x80; }

enum class MotionMode { Rapid, Linear, ArcClockwise, ArcCounterClockwise, ProbeToward, ProbeTowardNoError,
                        ProbeAway, ProbeAwayNoError, None };

// The non-modal commands of group 0.
enum class NonModal { None, Dwell, SetCoordinateData, GoHome28, SetHome28, GoHome30, SetHome30,
                      MachineCoordinates, SetOffset, ResetOffset };

enum class MotionPlane { XY, ZX, YZ };
enum class ProgramFlow { Pause, OptionalStop, End, EndAndRewind };
enum class SpindleMode { Off, Clockwise, CounterClockwise };

// One line as read, before the machine's state is looked at. A modal group
// the line does not name is empty.
struct GrblBlock {
    enum class Kind { Empty, System, Gcode };
    Kind kind = Kind::Empty;
    // A "$" line as GRBL keeps it: blanks and comments gone, letters upper case.
    QByteArray system;

    std::optional<MotionMode> motion;    // G0 G1 G2 G3 G38.2-5 G80
    NonModal nonModal = NonModal::None;  // G4 G10 G28 G28.1 G30 G30.1 G53 G92 G92.1
    std::optional<MotionPlane> plane;          // G17 G18 G19
    std::optional<bool> absolute;        // G90 / G91
    bool arcIncremental = false;         // G91.1
    std::optional<bool> inverseTime;     // G93 / G94
    std::optional<bool> inches;          // G20 / G21
    bool radiusCompensationOff = false;  // G40
    std::optional<bool> toolLengthDynamic; // G43.1 / G49
    std::optional<int> coordinateSystem; // G54..G59 as 0..5
    bool exactPath = false;              // G61
    std::optional<ProgramFlow> flow;     // M0 M1 M2 M30
    std::optional<SpindleMode> spindle;  // M3 M4 M5
    std::optional<int> coolant;          // M8 = 1, M9 = 0

    std::array<std::optional<double>, 3> axis; // X Y Z as written
    std::optional<double> f, s, p, r, n, l, t;
    std::array<std::optional<double>, 3> offset; // I J K

    bool hasAxisWords() const { return axis[0] || axis[1] || axis[2]; }
    // Whether the axis words belong to a command of group 0 (G10 G28 G30 G92)
    // or to G43.1 rather than to the motion mode.
    bool axisWordsTaken = false;
};

// A line read: the block, or the error GRBL answers without looking at its
// state (a bad letter or number, an unsupported command, a modal group named
// twice, a repeated word, a negative value, a line too long).
struct GrblRead {
    GrblBlock block;
    std::optional<GrblError> error;
};
GrblRead readGrblLine(const QByteArray &line);
GrblRead readGrblLine(const QString &line);

// GRBL's number at text[i]: a sign, digits with at most one point, at least
// one digit (only the first eight count as digits). Advances i past it;
// nullopt when there is no digit.
std::optional<double> readGrblNumber(const QByteArray &text, qsizetype &i);

// The characters GRBL keeps of a line: comments ("( … )", from ";" on),
// blanks and control characters gone, letters upper case. Bytes that act at
// once (isGrblRealtimeByte) never reach a line and are dropped too.
QByteArray grblLineText(const QByteArray &line);

// A program line as it is sent: its comments removed (GRBL ignores them, and
// they may carry bytes of 0x80 and above, which GRBL acts on as commands).
// Throws HankoError naming the line (lineNumber, 1-based) and the column when
// anything else would reach the controller as a command or a control
// character.
QString lineAsSent(const QString &line, int lineNumber);
// Every line as sent; throws before anything is returned when one cannot be.
QStringList linesAsSent(const QStringList &lines);

} // namespace hanko
