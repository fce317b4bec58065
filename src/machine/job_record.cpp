/*
 * Keeps the record of a job as key=value lines in a text file and follows which coordinates the
 * controller is in. FrameTracker is told the accepted lines in order and answers with a JobFrame
 * only while homing and a mounting line could make the coordinates again. That frame is part of a
 * JobRecord, which saveJobRecord writes and loadJobRecord reads back, refusing the file when a
 * needed value is missing or malformed. programDigest gives the fingerprint that ties a record to
 * its program.
 */
#include "machine/job_record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

#include "base/data_folder.h"
#include "base/hanko_error.h"
#include "machine/grbl_block.h"
#include "machine/program_lines.h"

namespace hanko {

bool JobFrame::operator==(const JobFrame &o) const
{
    // Both must be mounted or both not. Origins are then compared as text, so "1" and "1.0" count
    // as different frames.
    if (mounted.has_value() != o.mounted.has_value())
        return false;
    return !mounted || (mounted->x == o.mounted->x && mounted->y == o.mounted->y && mounted->z == o.mounted->z);
}

QString jobRecordPath() { return dataDir() + QStringLiteral("/lastjob.txt"); }

QString programDigest(const QStringList &program)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const QString &line : program) {
        h.addData(line.toLatin1());
        // The line end goes into the hash too: without it the lines "ab", "c" and the lines "a",
        // "bc" would give the same digest.
        h.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(h.result().toHex());
}

// One line a value: a backslash, a line end written as an escape.
static QString escaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        // The backslash needs an escape of its own, or a name such as "a\new" would come back with
        // a line end in it. It is written as "a\\new".
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

static QString unescaped(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        // Steps over the escaped character as well. Anything but n and r stands for itself, which
        // turns a doubled backslash back into one.
        out += next == QLatin1Char('n') ? QChar(u'\n') : next == QLatin1Char('r') ? QChar(u'\r') : next;
    }
    return out;
}

void saveJobRecord(const JobRecord &r)
{
    // The origin as the mounting line gave it to the controller (trimmed);
    // what is no number then cannot have been the job's frame.
    Origin origin;
    if (r.frame && r.frame->mounted) {
        origin = Origin{r.frame->mounted->x.trimmed(), r.frame->mounted->y.trimmed(), r.frame->mounted->z.trimmed()};
        // Checked before the file is opened, so a refused origin leaves the earlier record
        // untouched.
        for (const QString *v : {&origin.x, &origin.y, &origin.z})
            if (!validOriginValue(*v))
                throw HankoError(QStringLiteral("彫刻原点「%1」は数値ではありません").arg(quotedLine(*v)));
    }
    QString text;
    text += QStringLiteral("program=") + escaped(r.program) + QLatin1Char('\n');
    text += QStringLiteral("digest=") + r.digest + QLatin1Char('\n');
    text += QStringLiteral("lines=%1\n").arg(r.lines);
    if (!r.frame)
        text += QStringLiteral("frame=unknown\n");
    else if (!r.frame->mounted)
        text += QStringLiteral("frame=machine\n");
    else
        text += QStringLiteral("frame=mounted ") + origin.x + QLatin1Char(' ') + origin.y + QLatin1Char(' ') + origin.z +
                QLatin1Char('\n');
    text += QStringLiteral("done=%1\ncutting=%2\n").arg(r.done).arg(r.cutting);
    text += r.positionKept ? QStringLiteral("position=kept\n") : QStringLiteral("position=lost\n");
    auto axes = [](const std::array<double, 3> &a) {
        return QString::number(a[0], 'f', 3) + QLatin1Char(' ') + QString::number(a[1], 'f', 3) + QLatin1Char(' ') +
               QString::number(a[2], 'f', 3);
    };
    if (r.machine)
        text += QStringLiteral("machine=") + axes(*r.machine) + QLatin1Char('\n');
    if (r.offset)
        text += QStringLiteral("offset=") + axes(*r.offset) + QLatin1Char('\n');
    // QSaveFile writes to a temporary file and puts it in place of the old one only in commit(). A
    // failed write makes commit() fail too, so the result of write() needs no check of its own.
    QSaveFile file(dataFilePath(QStringLiteral("lastjob.txt")));
    if (!file.open(QIODevice::WriteOnly))
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(jobRecordPath(), file.errorString()));
    file.write(text.toUtf8());
    if (!file.commit())
        throw HankoError(QStringLiteral("%1 を書き込めません: %2").arg(jobRecordPath(), file.errorString()));
}

std::optional<JobRecord> loadJobRecord()
{
    QFile file(jobRecordPath());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw HankoError(QStringLiteral("%1 を読み込めません: %2").arg(jobRecordPath(), file.errorString()));
    const QString bad = QStringLiteral("中断した彫刻の記録 %1 の内容が正しくありません").arg(jobRecordPath());
    JobRecord r;
    bool haveFrame = false, haveDigest = false, haveCutting = false;
    // Reads at most 64 KiB, whatever the size of the file. Unknown keys are passed over, and when
    // a key is repeated the later line wins.
    for (const QByteArray &raw : file.read(64 * 1024).split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This also skips the empty piece after the last line end.
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (key == QLatin1String("program")) {
            r.program = unescaped(line.mid(eq + 1)); // a file name may begin or end with a blank
        } else if (key == QLatin1String("digest")) {
            r.digest = value;
            // An empty digest counts as missing, since it could not tie the record to a program.
            haveDigest = !value.isEmpty();
        } else if (key == QLatin1String("lines")) {
            r.lines = value.toInt(&ok);
        } else if (key == QLatin1String("done")) {
            r.done = value.toInt(&ok);
        } else if (key == QLatin1String("cutting")) {
            r.cutting = value.toInt(&ok);
            haveCutting = ok;
        } else if (key == QLatin1String("position")) {
            ok = value == QLatin1String("kept") || value == QLatin1String("lost");
            r.positionKept = value == QLatin1String("kept");
        } else if (key == QLatin1String("machine") || key == QLatin1String("offset")) {
            const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            std::array<double, 3> a{};
            ok = parts.size() == 3;
            for (int i = 0; ok && i < 3; ++i) {
                a[size_t(i)] = parts[i].toDouble(&ok);
                ok = ok && std::isfinite(a[size_t(i)]) && std::abs(a[size_t(i)]) < 1e6;
            }
            (key == QLatin1String("machine") ? r.machine : r.offset) = a;
        } else if (key == QLatin1String("frame")) {
            haveFrame = true;
            const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (value == QLatin1String("unknown"))
                r.frame.reset();
            else if (value == QLatin1String("machine"))
                r.frame = JobFrame{};
            else if (parts.size() == 4 && parts[0] == QLatin1String("mounted") && validOriginValue(parts[1]) &&
                     validOriginValue(parts[2]) && validOriginValue(parts[3]))
                r.frame = JobFrame{Origin{parts[1], parts[2], parts[3]}};
            else
                ok = false;
        }
        // Tested after each line. Counts not read yet are still 0 and pass.
        if (!ok || r.lines < 0 || r.done < 0 || r.cutting < 0)
            throw HankoError(bad);
    }
    // A missing cutting line would otherwise read as 0, which means the job completed. The keys
    // lines, done and position may be absent: they stay at 0, 0 and lost.
    if (!haveFrame || !haveDigest || !haveCutting)
        throw HankoError(bad);
    return r;
}

// The origin a mounting line declares, when it is one of ours.
static std::optional<Origin> mountedOrigin(const QString &line)
{
    static const QRegularExpression form(QStringLiteral("^G92 X(\\S+) Y(\\S+)Z(\\S+)$"));
    const QRegularExpressionMatch m = form.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The line carries X and Y with the opposite sign of the origin, and Z unchanged: "G92 X-1.5
    // Y2Z3" stands for the origin 1.5, -2, 3. The sign is changed in the text, so no digits are
    // lost to rounding.
    auto back = [](const QString &negated) {
        return negated.startsWith(QLatin1Char('-')) ? negated.mid(1) : QLatin1Char('-') + negated;
    };
    const Origin o{back(m.captured(1)), back(m.captured(2)), m.captured(3)};
    // The line is made again from the origin found and must come out the same. A G92 that merely
    // looks alike is not taken for a mounting line.
    if (!validOriginValue(o.x) || !validOriginValue(o.y) || !validOriginValue(o.z) || mountingLine(o) != line.trimmed())
        return std::nullopt;
    return o;
}

void FrameTracker::accepted(const QString &raw)
{
    const GrblRead read = readGrblLine(raw);
    const GrblBlock &b = read.block;
    // A line that does not read changes nothing in the frame.
    if (read.error)
        return;
    if (b.kind == GrblBlock::Kind::System) {
        // Homing leaves mounted_ and other_ alone: an offset set before it still counts
        // afterwards. Other system commands change nothing here.
        if (b.system == "$H") {
            homed_ = true;
            justHomed_ = true;
        }
        return;
    }
    if (b.kind != GrblBlock::Kind::Gcode)
        return;
    // G54 is where the controller starts; any other system, G10, G92 and a
    // tool length move the coordinates somewhere only a G92 of ours made again.
    const bool declares = b.nonModal == NonModal::SetOffset || b.nonModal == NonModal::SetCoordinateData ||
                          b.coordinateSystem.value_or(0) != 0 || b.toolLengthDynamic.value_or(false);
    if (b.nonModal == NonModal::ResetOffset) {
        mounted_.reset();
        other_ = false;
    } else if (declares) {
        const std::optional<Origin> o = mountedOrigin(raw);
        // G92 sets its offset from where the tool stands, so the same line gives the same
        // coordinates only at the home position. Anywhere else it counts as an offset that cannot
        // be made again.
        if (o && justHomed_ && homed_) {
            mounted_ = o;
            other_ = false;
        } else {
            other_ = true;
        }
    }
    // Axis words on a line that declares nothing are taken as motion away from home. A G92 does
    // not move the tool, so a second mounting line straight after the first still counts.
    if (b.hasAxisWords())
        justHomed_ = declares && justHomed_;
}

bool FrameTracker::remounted(const Origin &origin)
{
    if (!homed_)
        return false;
    mounted_ = origin;
    other_ = false;
    // The tool need not be at home now, so a G92 line that follows must not pass for a mounting
    // one before the next homing.
    justHomed_ = false;
    return true;
}

std::optional<JobFrame> FrameTracker::frame() const
{
    if (!homed_ || other_)
        return std::nullopt;
    // With no origin mounted this is a frame too, the controller's own coordinates, and not the
    // nullopt that stands for unknown ones.
    return JobFrame{mounted_};
}

std::optional<JobFrame> FrameTracker::after(const QStringList &lines) const
{
    // Works on a copy, so a preamble can be tried out before it is sent.
    FrameTracker t = *this;
    for (const QString &l : lines)
        t.accepted(l);
    return t.frame();
}

} // namespace hanko
