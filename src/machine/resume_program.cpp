#include "machine/resume_program.h"

#include <algorithm>

#include "base/hanko_error.h"
#include "machine/grbl_parser.h"
#include "machine/program_lines.h"
#include "nc/nc_number.h"

namespace hanko {

bool movesAxis(const QString &raw)
{
    const GrblRead read = readGrblLine(raw);
    const GrblBlock &b = read.block;
    // Offsets and tool length take axis words without moving anything.
    return !read.error && b.hasAxisWords() && b.nonModal != NonModal::SetOffset &&
           b.nonModal != NonModal::SetCoordinateData && !b.toolLengthDynamic;
}

QStringList resumePreamble(const QStringList &program, int start, const std::optional<Origin> &origin, bool home)
{
    if (start < 0 || start > program.size())
        throw HankoError(QStringLiteral("再開する行 %1 はプログラムにありません（1〜%2行）").arg(start + 1).arg(program.size()));
    // The program's own state at that line, as the controller had it: the
    // modes, the feed and speed in force, where the tool stood.
    GrblParser parser;
    double safe = 1; // the programs lift to Z1 between cuts
    for (int i = 0; i < start; ++i) {
        const GrblRead read = readGrblLine(program[i]);
        if (read.error && *read.error != GrblError::LineOverflow)
            throw HankoError(QStringLiteral("%1行目「%2」を読めません（error:%3）")
                                 .arg(i + 1)
                                 .arg(quotedLine(program[i]))
                                 .arg(int(*read.error)));
        if (read.error || read.block.kind != GrblBlock::Kind::Gcode)
            continue;
        parser.execute(read.block); // a line the controller refused changed nothing there either
        safe = std::max(safe, parser.workPosition(2));
    }
    static const char *const planes[] = {"G17", "G18", "G19"};
    QStringList lines;
    if (home)
        lines << QStringLiteral("$H");
    if (origin)
        lines << mountingLine(*origin);
    // Each mode on its own, no motion with it; the moves below are in mm and
    // absolute, the program's own units and distance mode come after them.
    lines << QLatin1String(planes[int(parser.plane())]);
    lines << QStringLiteral("G%1").arg(54 + parser.coordinateSystem());
    lines << QStringLiteral("G21") << QStringLiteral("G90");
    if (parser.spindleSpeed() > 0)
        lines << QStringLiteral("S") + generalNumber(parser.spindleSpeed());
    const double x = parser.workPosition(0), y = parser.workPosition(1), z = parser.workPosition(2);
    lines << QStringLiteral("G0 Z") + ncNumber(safe);
    lines << QStringLiteral("G0 X") + ncNumber(x) + QStringLiteral(" Y") + ncNumber(y);
    if (parser.spindle() != SpindleMode::Off) {
        // The tool must be up to speed before it touches the material.
        lines << (parser.spindle() == SpindleMode::Clockwise ? QStringLiteral("M3") : QStringLiteral("M4"))
              << QStringLiteral("G4 P") + generalNumber(kSpindleDwellSeconds);
    }
    const QString feed = parser.feed() > 0 ? QStringLiteral("F") + generalNumber(parser.feed()) : QString();
    if (z < safe) {
        // With no feed in force yet, the descent takes the one the program sets next.
        double descent = parser.feed();
        for (qsizetype i = start; descent <= 0 && i < program.size(); ++i) {
            const GrblRead read = readGrblLine(program[i]);
            if (!read.error && read.block.f && *read.block.f > 0)
                descent = *read.block.f * (read.block.inches.value_or(parser.inches()) ? 25.4 : 1.0);
        }
        if (descent <= 0)
            descent = kResumeDescentFeed;
        lines << QStringLiteral("G01 Z") + ncNumber(z) + QStringLiteral(" F") + generalNumber(descent);
    } else if (!feed.isEmpty()) {
        lines << feed;
    }
    if (parser.inches())
        lines << QStringLiteral("G20");
    if (!parser.absolute())
        lines << QStringLiteral("G91");
    return lines;
}

} // namespace hanko
