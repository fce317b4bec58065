#pragma once
#include <QString>
#include <optional>

namespace hanko {

// GRBL 1.1's "error:N" codes that this program sends, meets or simulates.
enum class GrblError : int {
    ExpectedCommandLetter = 1,
    BadNumberFormat = 2,
    InvalidStatement = 3,
    NegativeValue = 4,
    HomingDisabled = 5,
    NotIdle = 8,
    GcodeLocked = 9,
    LineOverflow = 11,
    UnsupportedCommand = 20,
    ModalGroupViolation = 21,
    UndefinedFeedRate = 22,
    CommandValueNotInteger = 23,
    AxisCommandConflict = 24,
    WordRepeated = 25,
    NoAxisWords = 26,
    InvalidLineNumber = 27,
    ValueWordMissing = 28,
    UnsupportedCoordinateSystem = 29,
    G53InvalidMotionMode = 30,
    AxisWordsExist = 31,
    NoAxisWordsInPlane = 32,
    InvalidTarget = 33,
    ArcRadiusError = 34,
    NoOffsetsInPlane = 35,
    UnusedWords = 36,
    G43DynamicAxisError = 37,
    MaxValueExceeded = 38,
};

// GRBL 1.1's "ALARM:N" codes.
enum class GrblAlarm : int {
    HardLimit = 1,
    SoftLimit = 2,
    AbortDuringCycle = 3,
    ProbeFailInitial = 4,
    ProbeFailContact = 5,
    HomingFailReset = 6,
    HomingFailDoor = 7,
    HomingFailPullOff = 8,
    HomingFailApproach = 9,
};

// The code of a controller line "error:N" / "ALARM:N"; nullopt for any other line.
// Codes this program does not name still come back as their number.
std::optional<GrblError> parseGrblError(const QString &line);
std::optional<GrblAlarm> parseGrblAlarm(const QString &line);

// The controller's reply text for a code.
QByteArray grblErrorLine(GrblError code);
QByteArray grblAlarmLine(GrblAlarm code);

// Why nothing is sent to a controller in alarm, and what the user does about it.
QString alarmRefusalMessage();

} // namespace hanko
