/*
 * Builds the G-code lines that put the machine back into the state it had before a given program
 * line. resumePreamble replays the lines before start through a LineInterpreter to learn position
 * and feed, and reads the spindle words from the text itself. The order of the lines it returns
 * matters: homing, origin, speed, lift, sideways move, spindle, then descent, so that the tool
 * travels raised and is turning before it goes down.
 */
#include "machine/resume_program.h"

#include <QRegularExpression>
#include <algorithm>

#include "base/hanko_error.h"
#include "machine/line_interpreter.h"
#include "nc/nc_number.h"

namespace hanko {

bool movesAxis(const QString &raw)
{
    const QString line = wordsOf(raw);
    return line.contains(QLatin1Char('X')) || line.contains(QLatin1Char('Y')) || line.contains(QLatin1Char('Z'));
}

QStringList resumePreamble(const QStringList &program, int start, const std::optional<Origin> &origin, bool home)
{
    if (start < 0 || start > program.size())
        throw HankoError(QStringLiteral("再開する行 %1 はプログラムにありません（1〜%2行）").arg(start + 1).arg(program.size()));
    // M03 reads as M3, while the lookahead keeps M30 from passing as an M3.
    static const QRegularExpression spindleWord(QStringLiteral("M0*([345])(?![0-9])"));
    LineInterpreter in;
    double safe = 1; // the programs lift to Z1 between cuts
    QString speedLine;
    bool spindleOn = false;
    for (int i = 0; i < start; ++i) {
        const QString &line = program[i];
        in.step(line);
        safe = std::max(safe, in.pz1);
        const QString compact = wordsOf(line).toUpper().remove(QLatin1Char(' '));
        if (compact.isEmpty())
            continue;
        if (compact.startsWith(QLatin1Char('S')))
            speedLine = wordsOf(line).trimmed();
        for (auto it = spindleWord.globalMatch(compact); it.hasNext();)
            spindleOn = it.next().captured(1) != QLatin1String("5");
    }
    QStringList lines;
    if (home)
        lines << QStringLiteral("$H");
    if (origin)
        lines << mountingLine(*origin);
    if (!speedLine.isEmpty())
        lines << speedLine;
    lines << QStringLiteral("G0 Z") + ncNumber(safe);
    lines << QStringLiteral("G0 X") + ncNumber(in.px1) + QStringLiteral(" Y") + ncNumber(in.py1);
    if (spindleOn) {
        // The tool must be up to speed before it touches the material.
        lines << QStringLiteral("M3") << QStringLiteral("G4 P") + generalNumber(kSpindleDwellSeconds);
    }
    // A point already at the safe height needs no descent, but the feed is still set, as the lines
    // that follow may carry no F.
    if (in.pz1 < safe)
        lines << QStringLiteral("G01 Z") + ncNumber(in.pz1) + QStringLiteral(" F") + generalNumber(in.f1);
    else
        lines << QStringLiteral("F") + generalNumber(in.f1);
    return lines;
}

} // namespace hanko
