#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace hanko {

// What the engraver carries: a spindle that cuts, or a laser that burns.
enum class MachineKind { Spindle, Laser };

// The settings file's word ("spindle", "laser") and back; nullopt for another word.
QString machineKindWord(MachineKind kind);
std::optional<MachineKind> machineKindFromWord(const QString &word);

// Whether the lines are a laser program: its first line is a "(LASER …)"
// comment (what hanko writes), or it burns with M4 and S words on G1, G2 or
// G3 lines as laser programs from elsewhere do.
bool isLaserProgram(const QStringList &lines);

// What the program needs: a laser for a laser program, a spindle for one that
// starts a spindle (M3 or M4) otherwise; nullopt for one that starts neither,
// or that runs M3 with S words on its moves (a laser's constant power as
// likely as a spindle's).
std::optional<MachineKind> programKind(const QStringList &lines);

// Why a job of this kind must not run on a controller with these "$$"
// settings, or nullopt. GRBL's laser mode ($32) decides how S and M3/M4
// behave: without it a laser burns through every rapid move and at rest,
// with it a spindle stops at every G0.
std::optional<QString> machineKindRefusal(MachineKind kind, const QMap<int, QString> &controllerSettings);

} // namespace hanko
