/*
 * Measures the material's face with GRBL's probe cycle, to set the work Z origin, to map the
 * heights over a grid, or both in turn. The work is a queue of steps: next() streams one step's
 * lines, onReceived() gathers the controller's reports, and onFinished() runs the step's closing
 * function, which may queue what follows from the result. A queue that runs empty means success,
 * and fail() ends the run from wherever it is called. begin() must accept the settings before
 * anything is queued. The offset wcoZ_ turns the machine heights a probe reports into work
 * heights.
 */
#include "machine/face_probe.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "base/hanko_error.h"
#include "machine/grbl_codes.h"
#include "machine/machine_session.h"

namespace hanko {

namespace {

// Reads lines such as "[G54:1.000,2.000,-3.000]". The tag's length plus 2 skips the opening
// bracket and the colon; a missing or non-finite value rejects the whole line.
std::optional<std::array<double, 3>> parseTriple(const QString &line, const QString &tag)
{
    if (!line.startsWith(QLatin1Char('[') + tag + QLatin1Char(':')) || !line.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QStringList parts = line.mid(tag.size() + 2).chopped(1).split(QLatin1Char(','));
    if (parts.size() != 3)
        return std::nullopt;
    std::array<double, 3> v{};
    for (int a = 0; a < 3; ++a) {
        bool ok = false;
        v[a] = parts[a].toDouble(&ok);
        if (!ok || !std::isfinite(v[a]))
            return std::nullopt;
    }
    return v;
}

QString stopWords() { return QStringLiteral("機械はアラーム状態です。「機械原点」で原点復帰してからやり直してください"); }

} // namespace

std::optional<ProbeReport> parseProbeReport(const QString &line)
{
    // The digit after the last colon tells contact: "[PRB:0.000,0.000,-5.123:1]" touched, a 0
    // there did not.
    static const QRegularExpression form(QStringLiteral("^\\[PRB:([^,:]+),([^,:]+),([^,:]+):([01])\\]$"));
    const QRegularExpressionMatch m = form.match(line.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    ProbeReport r;
    for (int a = 0; a < 3; ++a) {
        bool ok = false;
        r.machine[a] = m.captured(a + 1).toDouble(&ok);
        if (!ok || !std::isfinite(r.machine[a]))
            return std::nullopt;
    }
    r.touched = m.captured(4) == QLatin1String("1");
    return r;
}

std::pair<std::vector<double>, std::vector<double>> faceGrid(const FaceArea &area, double marginMm)
{
    // A row or column count of 0 or less asks for the default: 3 up to 15 mm, 5 above.
    const int fallback = area.sizeMm <= 15 ? 3 : 5;
    const int rows = area.rows > 0 ? area.rows : fallback;
    const int columns = area.columns > 0 ? area.columns : fallback;
    if (rows < 2 || rows > 15 || columns < 2 || columns > 15)
        throw HankoError(QStringLiteral("測定点の行数と列数は 2～15 にしてください（%1 × %2）").arg(rows).arg(columns));
    // Round: the square whose corners keep the margin from the outline.
    const double reach = area.sizeMm / 2 - marginMm;
    // With 12 mm material and a margin of 1, the points of a square reach 5 from the centre in X
    // and Y. On a round one the corners lie at 5, so X and Y reach 3.536.
    const double half = area.square ? reach : reach / std::sqrt(2.0);
    if (!(half > 0.5))
        throw HankoError(QStringLiteral("印材（%1 mm）が小さすぎて、縁から %2 mm 離して測定点を置けません")
                             .arg(area.sizeMm)
                             .arg(marginMm));
    auto spread = [half](int n) {
        std::vector<double> v(static_cast<std::size_t>(n));
        // Rounded to three decimals because the G0 lines are sent that way, so the map holds the
        // places the tool was sent to. Dividing by n - 1 relies on the check above that n is at
        // least 2.
        for (int i = 0; i < n; ++i)
            v[static_cast<std::size_t>(i)] = std::round((-half + 2 * half * i / (n - 1)) * 1000) / 1000;
        return v;
    };
    // Columns first: they are the X values, and queueMap() takes the pair apart in this order.
    return {spread(columns), spread(rows)};
}

FaceProbe::FaceProbe(MachineSession &session, QObject *parent) : QObject(parent), session_(session) {}

QString FaceProbe::mm(double v)
{
    // A value such as -0.0004 formats as "-0.000"; dropping the sign gives zero one spelling in
    // the lines sent and in the saved origin.
    QString t = QString::number(v, 'f', 3);
    return t == QLatin1String("-0.000") ? QStringLiteral("0.000") : t;
}

// The origin's Z is the work Z of the home height, so it doubles as the ceiling for travel moves.
double FaceProbe::homeWorkZ() const { return origin_.z.trimmed().toDouble(); }

bool FaceProbe::begin(const ProbeSettings &settings)
{
    QString refusal;
    const std::optional<JobFrame> frame = session_.frames().frame();
    if (running_ || session_.busy())
        refusal = QStringLiteral("送信中です。終わるか「停止」を押してからにしてください");
    else if (!session_.isOpen())
        refusal = QStringLiteral("機械に接続していないため、プローブで測れません");
    else if (session_.alarmed())
        refusal = alarmRefusalMessage();
    else if (!frame || !frame->mounted)
        refusal = QStringLiteral("印材の取り付け（原点復帰と彫刻原点の設定）がまだのため、プローブで測れません。"
                                 "先に「印材取り付け」をしてください");
    else if (!(settings.seekFeed > 0) || !(settings.touchFeed > 0) || !(settings.backOffMm > 0) ||
             !(settings.maxBelowFaceMm > 0) || !(settings.clearanceMm > 0) || settings.plateMm < 0 || settings.foilMm < 0)
        refusal = QStringLiteral("プローブの設定が正しくありません（送り速度、戻り量、深さの限度、逃げ高さは正の数です）");
    // A refusal leaves before any member changes, so a call made during a run does not disturb
    // that run's queue.
    if (!refusal.isEmpty()) {
        emit failed(refusal);
        return false;
    }
    settings_ = settings;
    origin_ = *frame->mounted;
    map_ = false;
    running_ = true;
    steps_.clear();
    // Cleared so that each run reads the offsets again; queueMap() takes empty ones as the sign
    // that they are still to be asked for.
    g54_.reset();
    g92_.reset();
    tlo_ = 0;
    Streamer &streamer = session_.streamer();
    received_ = connect(&streamer, &Streamer::received, this, &FaceProbe::onReceived);
    finished_ = connect(&streamer, &Streamer::finished, this, &FaceProbe::onFinished);
    return true;
}

bool FaceProbe::touchOff(const ProbeSettings &settings)
{
    if (!begin(settings))
        return false;
    queueTouchOff();
    next();
    return true;
}

bool FaceProbe::touchOffAndMap(const ProbeSettings &settings, const FaceArea &area)
{
    if (!begin(settings))
        return false;
    area_ = area;
    // Set after begin(), which clears it; the touch-off looks at it when it ends, to go on to the
    // map.
    map_ = true;
    queueTouchOff();
    next();
    return true;
}

bool FaceProbe::mapFace(const ProbeSettings &settings, const FaceArea &area)
{
    if (!begin(settings))
        return false;
    area_ = area;
    // A grid that cannot be laid out fails the run in here, and next() then returns at once. The
    // true below only says that begin() accepted.
    queueMap();
    next();
    return true;
}

void FaceProbe::stop()
{
    if (running_)
        session_.streamer().stop(); // its end fails the probing
}

void FaceProbe::queue(QStringList lines, std::function<void()> then)
{
    steps_.push_back({std::move(lines), std::move(then)});
}

void FaceProbe::next()
{
    if (!running_)
        return;
    if (steps_.empty()) {
        // The run is closed before the signal, so a slot of succeeded() finds it already over.
        running_ = false;
        disconnect(received_);
        disconnect(finished_);
        emit succeeded();
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // Kept apart from the queue until onFinished() calls it, so the function is free to add steps.
    then_ = std::move(step.then);
    // A report from the step before must not pass for this one's if none comes.
    probe_.reset();
    StreamOptions o;
    // A probe's reply comes when its cycle ends: no reply timeout.
    o.mode = StreamMode::Fast;
    try {
        if (!session_.streamer().start(step.lines, o))
            fail(QStringLiteral("接続が切れたため、プローブでの測定を中止しました"));
    } catch (const HankoError &e) {
        fail(e.message());
    }
}

void FaceProbe::onReceived(const QString &line)
{
    if (const std::optional<ProbeReport> r = parseProbeReport(line)) {
        // The one that ends "$#" is an earlier probe's.
        if (!std::exchange(offsetsListed_, false))
            probe_ = r;
        return;
    }
    // Only a probe report directly after the [TLO:] line counts as the old one, so any other line
    // clears the mark.
    offsetsListed_ = false;
    if (const auto v = parseTriple(line, QStringLiteral("G54"))) {
        g54_ = v;
    } else if (const auto v = parseTriple(line, QStringLiteral("G92"))) {
        g92_ = v;
    } else if (line.startsWith(QLatin1String("[TLO:")) && line.endsWith(QLatin1Char(']'))) {
        tlo_ = line.mid(5).chopped(1).toDouble();
        offsetsListed_ = true;
    }
}

void FaceProbe::onFinished(const StreamResult &r)
{
    if (!running_)
        return;
    if (r.status == StreamResult::Alarm && r.alarm == GrblAlarm::ProbeFailInitial) {
        fail(QStringLiteral("プローブが最初から触れています。刃がタッチプレートや印材に触れたままになっていないか、"
                            "クリップが刃以外（機械の金属部分）に触れていないか、配線がショートしていないかを確かめてください。") +
             stopWords());
        return;
    }
    if (r.status == StreamResult::Alarm && r.alarm == GrblAlarm::ProbeFailContact) {
        fail(QStringLiteral("プローブが面に触れませんでした（予定の面から %1 mm 下まで探しました）。"
                            "クリップが刃に付いているか、タッチプレートが刃の真下にあってケーブルがつながっているか、"
                            "電気を通さない印材なら面にアルミ箔を貼ってクリップをつないでいるかを確かめてください。")
                 .arg(mm(settings_.maxBelowFaceMm)) +
             stopWords());
        return;
    }
    if (r.status == StreamResult::Stopped) {
        fail(QStringLiteral("停止しました。面の測定は保存していません"));
        return;
    }
    // Completed alone is not enough: an error or a line without its ok may mean a move that was
    // not made, and the next height would be measured from the wrong place.
    if (r.status != StreamResult::Completed || r.errors > 0 || r.oks != r.lines) {
        const QString why = !r.message.isEmpty() ? r.message : QStringLiteral("応答のなかった行があります");
        fail(QStringLiteral("プローブでの測定を中止しました（%1）").arg(why));
        return;
    }
    // Emptied before the call, because the function may queue steps or call fail(). After a
    // failure next() returns without sending anything.
    if (std::function<void()> then = std::exchange(then_, {}))
        then();
    next();
}

void FaceProbe::fail(const QString &message)
{
    if (!running_)
        return;
    // With the flag down first, a second failure in the same run is ignored and failed() comes
    // once.
    running_ = false;
    steps_.clear();
    then_ = {};
    disconnect(received_);
    disconnect(finished_);
    emit failed(message);
}

// Touches twice, fast to find the face and slowly to measure it, then hands the work Z of the slow
// contact to touched. A step must already be queued, as the fast probe is added to its lines and
// its closing function is wrapped, not replaced.
void FaceProbe::queueTouch(const std::function<void(double)> &touched)
{
    // The last step queued ends with the fast approach.
    Step &seek = steps_.back();
    seek.lines << QStringLiteral("G38.2 Z%1 F%2").arg(mm(-settings_.maxBelowFaceMm), mm(settings_.seekFeed));
    std::function<void()> before = std::move(seek.then);
    seek.then = [this, before, touched] {
        if (before)
            before();
        // The wrapped function may have failed the run, for instance when the offsets did not
        // come, and wcoZ_ is then of no use.
        if (!running_)
            return;
        if (!probe_ || !probe_->touched) {
            fail(QStringLiteral("機械からプローブの結果（[PRB:…]）が返ってきませんでした"));
            return;
        }
        // Machine Z -39.900 with an offset of -40 is work Z 0.100.
        const double first = probe_->machine[2] - wcoZ_;
        // Backed off, the slow touch measures: never deeper than the limit.
        const double low = std::max(first - settings_.backOffMm, -settings_.maxBelowFaceMm);
        // With a back-off of 0.5 and a limit of 2, a contact at 0.100 gives a lift to 0.600 and a
        // slow probe down to -0.400. A contact at -1.8 probes down to -2, not -2.3.
        queue({QStringLiteral("G0 Z%1").arg(mm(first + settings_.backOffMm)),
               QStringLiteral("G38.2 Z%1 F%2").arg(mm(low), mm(settings_.touchFeed))},
              [this, touched] {
                  if (!probe_ || !probe_->touched) {
                      fail(QStringLiteral("機械からプローブの結果（[PRB:…]）が返ってきませんでした"));
                      return;
                  }
                  touched(probe_->machine[2] - wcoZ_);
              });
    };
}

void FaceProbe::queueOffsets()
{
    // Where the work coordinates lie in the machine's ("$#"): a probe reports machine Z.
    queue({QStringLiteral("M5"), QStringLiteral("G90"), QStringLiteral("$#")}, [this] {
        // Both must have come: a missing one taken as 0 would shift the heights by its real value.
        if (!g54_ || !g92_) {
            fail(QStringLiteral("機械から座標のオフセット（$#）が返ってきませんでした"));
            return;
        }
        // GRBL's machine Z is the work Z plus the G54 offset, the G92 offset and the tool length,
        // so this sum is what queueTouch() takes off again.
        wcoZ_ = (*g54_)[2] + (*g92_)[2] + tlo_;
    });
}

void FaceProbe::queueTouchOff()
{
    emit progress(QStringLiteral("タッチオフ中…（X0 Y0 で面の高さを測ります）"));
    // This step also sends M5 and G90, so the moves added to it below run with the spindle off and
    // in absolute coordinates.
    queueOffsets();
    Step &start = steps_.back();
    const double safe = std::min(settings_.clearanceMm, homeWorkZ());
    // Z goes before X and Y, so the tool is at its travel height when it crosses the material.
    start.lines << QStringLiteral("G0 Z%1").arg(mm(safe)) << QStringLiteral("G0 X0 Y0");
    queueTouch([this](double contact) {
        // Work Z 0 goes to the face under the plate. The new origin's Z is
        // what "$H" and its mounting line would need for the same offset;
        // the G92 here gives exactly that offset, from the rounded origin.
        const double face = contact - settings_.plateMm - settings_.foilMm;
        Origin next = origin_;
        next.z = mm(homeWorkZ() - face);
        // For a home Z of 20, a contact at 1.600 and a plate of 1.5 without foil, the face lies at
        // 0.100, the new Z is 19.900 and the shift is 0.100.
        const double shift = homeWorkZ() - next.z.toDouble();
        // Rounded, so that the height G0 goes to and the one G92 renames are the same number. With
        // a back-off of 0.5 the tool stops at 2.100 and G92 calls that place 2.000.
        const double up = std::round((contact + settings_.backOffMm) * 1000) / 1000;
        queue({QStringLiteral("G0 Z%1").arg(mm(up)), QStringLiteral("G92 Z%1").arg(mm(up - shift))}, [this, next, shift] {
            // Runs once the controller has taken the G92 line, so the session and the stored
            // origin change after the controller, not ahead of it.
            if (!session_.markMounted(next)) {
                fail(QStringLiteral("原点復帰の記録がないため、新しい彫刻原点を設定できませんでした"));
                return;
            }
            try {
                saveOrigin(next);
                // Must run while origin_ is still the old one, by which it finds the stored map.
                keepMapFor(next);
            } catch (const HankoError &e) {
                fail(e.message());
                return;
            }
            origin_ = next;
            // The G92 moved work Z by this much, and a map that follows uses the offset without
            // asking for it again.
            wcoZ_ += shift;
            emit touchedOff(next);
            queue({QStringLiteral("G0 Z%1").arg(mm(std::min(settings_.clearanceMm, homeWorkZ())))});
            if (map_)
                steps_.back().then = [this] { queueMap(); };
        });
    });
}

void FaceProbe::keepMapFor(const Origin &next)
{
    // The material did not move: its map stays true, from the new Z 0 on the
    // face at X0 Y0 (a new bit of another length only moves the origin).
    std::optional<FaceMap> map = loadFaceMapFor(origin_);
    if (!map)
        return;
    // With 0.03 at X0 Y0, a point at 0.05 becomes 0.02. The whole map moves by one amount, so its
    // tilt and spread stay as they were.
    const double atOrigin = map->heightAt(0, 0);
    for (double &h : map->heights)
        h -= atOrigin;
    map->frame = next;
    saveFaceMap(*map);
}

void FaceProbe::queueMap()
{
    try {
        std::tie(xs_, ys_) = faceGrid(area_, settings_.marginMm);
    } catch (const HankoError &e) {
        fail(e.message());
        return;
    }
    // Laid out like FaceMap::heights, so queuePoint() can store by row and column whatever the
    // order of probing.
    heights_.assign(xs_.size() * ys_.size(), 0);
    // With three columns, row 0 runs 0, 1, 2 and row 1 runs 2, 1, 0.
    order_.clear();
    // Row by row, every other one backwards: the shortest way over the grid.
    for (int r = 0; r < int(ys_.size()); ++r)
        for (int i = 0; i < int(xs_.size()); ++i)
            order_.emplace_back(r, r % 2 ? int(xs_.size()) - 1 - i : i);
    // Starts at the declared surface, so a face lying wholly below 0 does not lower the travel
    // height.
    highest_ = 0;
    travel_ = std::min(settings_.clearanceMm, homeWorkZ());
    // After a touch-off the offsets are known and wcoZ_ holds the new shift; a map on its own has
    // to ask first.
    if (!g54_ || !g92_)
        queueOffsets();
    queuePoint(0);
}

// Probes one point and, from its contact, calls itself for the next. The points are not queued all
// at once because the travel height to the next one depends on what this one found.
void FaceProbe::queuePoint(std::size_t index)
{
    if (index == order_.size()) {
        // The map is saved only after this last return to the centre, so a grid broken off midway
        // does not overwrite the stored one.
        queue({QStringLiteral("G0 Z%1").arg(mm(travel_)), QStringLiteral("G0 X0 Y0")}, [this] {
            FaceMap map;
            map.xs = xs_;
            map.ys = ys_;
            map.heights = heights_;
            map.frame = origin_;
            map.measured = QDateTime::currentDateTimeUtc();
            try {
                saveFaceMap(map);
            } catch (const HankoError &e) {
                fail(e.message());
                return;
            }
            emit mapped(map);
        });
        return;
    }
    // Plain names, not a structured binding: the lambda below captures them.
    const int row = order_[index].first, column = order_[index].second;
    emit progress(QStringLiteral("面の測定 %1/%2 点目").arg(index + 1).arg(order_.size()));
    const QStringList go = {QStringLiteral("G0 Z%1").arg(mm(travel_)),
                            QStringLiteral("G0 X%1 Y%2").arg(mm(xs_[std::size_t(column)]), mm(ys_[std::size_t(row)]))};
    // Joined to the "$#" step, so that step's function sets wcoZ_ before queueTouch() uses it. The
    // test needs "$#" to stay the last line queueOffsets() sends.
    if (!steps_.empty() && steps_.back().lines.endsWith(QStringLiteral("$#")))
        steps_.back().lines << go;
    else
        queue(go);
    queueTouch([this, index, row, column](double contact) {
        // The foil lies on the face at every point: the face is under it.
        const double height = contact - settings_.foilMm;
        heights_[std::size_t(row) * xs_.size() + std::size_t(column)] = height;
        // Feeds the travel height below: with a clearance of 2 and a highest point of 0.3 the tool
        // travels at 2.3, unless home lies lower.
        highest_ = std::max(highest_, height);
        // Never lower than before, and never above home, where the machine cannot go.
        travel_ = std::max(travel_, std::min(highest_ + settings_.clearanceMm, homeWorkZ()));
        queuePoint(index + 1);
    });
}

} // namespace hanko
