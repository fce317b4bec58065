/*
 * Tells laser programs from spindle programs by their text, and checks a kind against the
 * controller's laser mode. A marker on the first line that is not blank settles the question at
 * once; otherwise the lines are stripped of comments and blanks, split into words and scanned with
 * the modal motion carried along, and the mix of M3, M4 and S words decides. Nothing is kept
 * between calls, so each call scans the lines afresh.
 */
#include "machine/machine_kind.h"

namespace hanko {

namespace {

// The line without comments, upper case, blanks removed, as GRBL reads it.
QString bareLine(const QString &line)
{
    QString out;
    bool inComment = false;
    for (const QChar c : line) {
        // Inside a comment only ')' counts, so a ';' there does not end the line, while an
        // unclosed '(' swallows the rest of it.
        if (inComment) {
            inComment = c != QLatin1Char(')');
            continue;
        }
        if (c == QLatin1Char('('))
            inComment = true;
        else if (c == QLatin1Char(';'))
            break;
        else if (!c.isSpace())
            out += c.toUpper();
    }
    return out;
}

// The words of a bare line: letter and the number after it.
QList<QPair<QChar, double>> words(const QString &bare)
{
    QList<QPair<QChar, double>> out;
    // Each pass takes one character and then everything up to the next letter, so it moves on even
    // over a stray sign. "G1X10S500" gives G 1, X 10 and S 500; a letter with no readable number
    // is dropped.
    for (qsizetype i = 0; i < bare.size();) {
        const QChar letter = bare[i++];
        const qsizetype from = i;
        while (i < bare.size() && !bare[i].isLetter())
            ++i;
        bool ok = false;
        const double v = bare.mid(from, i - from).toDouble(&ok);
        if (letter.isLetter() && ok)
            out.append({letter, v});
    }
    return out;
}

bool laserMarked(const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.isEmpty())
            continue;
        // Only the first line that is not blank decides; a marker further down has no effect.
        return t.startsWith(QLatin1String("(LASER"), Qt::CaseInsensitive);
    }
    return false;
}

struct Starts {
    bool m3 = false, m4 = false;
    bool burnsOnMotion = false; // an S word on a G1, G2 or G3 line
};

Starts startsOf(const QStringList &lines)
{
    Starts s;
    int motion = 0; // modal: G0 until a line says otherwise
    for (const QString &line : lines) {
        const QString bare = bareLine(line);
        if (bare.startsWith(QLatin1Char('$')))
            continue;
        bool hasS = false;
        for (const auto &[letter, v] : words(bare)) {
            if (letter == QLatin1Char('G') && (v == 0 || v == 1 || v == 2 || v == 3))
                motion = int(v);
            else if (letter == QLatin1Char('M') && v == 3)
                s.m3 = true;
            else if (letter == QLatin1Char('M') && v == 4)
                s.m4 = true;
            else if (letter == QLatin1Char('S'))
                hasS = true;
        }
        // Tested after the whole line, so "S300 G1" and "G1 S300" count alike. After a G1 line a
        // bare "X10 S300" counts too, as the motion carries over.
        if (hasS && motion != 0)
            s.burnsOnMotion = true;
    }
    return s;
}

} // namespace

QString machineKindWord(MachineKind kind)
{
    return kind == MachineKind::Laser ? QStringLiteral("laser") : QStringLiteral("spindle");
}

std::optional<MachineKind> machineKindFromWord(const QString &word)
{
    for (const MachineKind k : {MachineKind::Spindle, MachineKind::Laser})
        if (word.trimmed().compare(machineKindWord(k), Qt::CaseInsensitive) == 0)
            return k;
    return std::nullopt;
}

bool isLaserProgram(const QStringList &lines)
{
    if (laserMarked(lines))
        return true;
    const Starts s = startsOf(lines);
    return s.m4 && s.burnsOnMotion;
}

std::optional<MachineKind> programKind(const QStringList &lines)
{
    if (laserMarked(lines))
        return MachineKind::Laser;
    const Starts s = startsOf(lines);
    // M4 is looked at before M3: a program that has both, with power on its moves, is taken for a
    // laser's.
    if (s.m4 && s.burnsOnMotion)
        return MachineKind::Laser;
    // M3 with the power on the moves is a laser's constant-power mode as
    // often as a spindle's: not refused either way.
    if (s.m3 && s.burnsOnMotion)
        return std::nullopt;
    if (s.m3 || s.m4)
        return MachineKind::Spindle;
    return std::nullopt;
}

std::optional<QString> machineKindRefusal(MachineKind kind, const QMap<int, QString> &controllerSettings)
{
    bool ok = false;
    const double mode = controllerSettings.value(32).trimmed().toDouble(&ok);
    // A missing or unreadable $32 counts as laser mode off, so a laser job is refused and a
    // spindle job passes.
    const bool laserMode = ok && mode == 1;
    if (kind == MachineKind::Laser && !laserMode)
        return QStringLiteral("コントローラーがレーザーモードではありません（$32=%1）。このままでは M3/M4 のまま"
                              "早送り（G0）の間も止まっている間もレーザーが点いて焼けてしまいます。"
                              "「$32=1」を送ってレーザーモードにしてから、もう一度送信してください")
            .arg(ok ? controllerSettings.value(32).trimmed() : QStringLiteral("なし"));
    if (kind == MachineKind::Spindle && laserMode)
        return QStringLiteral("コントローラーがレーザーモード（$32=1）です。このままではスピンドルが早送り（G0）の"
                              "たびに止まり、回らない刃のまま次の切削に入ります。スピンドルで彫るには"
                              "「$32=0」を送ってレーザーモードを解いてから、もう一度送信してください");
    return std::nullopt;
}

} // namespace hanko
