/*
 * Runs the stream command in two stages. First the arguments, the program, the job record and the
 * face map are read and checked against one another, so that a mismatch ends the command before it
 * connects. Then a local event loop drives the job: the connected signal starts the run, and
 * signals from the session, streamer, job, run and probe print messages or end the loop with an
 * exit code. Keys and stop signals arrive through the same loop. The handlers capture locals of
 * runStream by reference, so they are good only while that function runs.
 */
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QSocketNotifier>
#include <functional>
#include <optional>
#include <termios.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_engraving.h"
#include "cli/cli_stop_signals.h"
#include "base/hanko_error.h"
#include "machine/engrave_job.h"
#include "machine/engrave_run.h"
#include "machine/face_following.h"
#include "machine/face_probe.h"
#include "machine/face_map.h"
#include "machine/job_record.h"
#include "machine/line_interpreter.h"
#include "machine/machine_session.h"
#include "machine/origin_file.h"
#include "machine/program_lines.h"
#include "base/settings_store.h"

namespace hanko::cli {

namespace {

void streamUsage(QTextStream &to = err())
{
    to << "usage: hanko stream FILE.nc --device DEVICE [--mode line|fast] [--pause MS] [--buffer BYTES]\n"
          "                   [--no-home] [--mount] [--start-line N] [--accel MM_PER_S2] [--no-status]\n"
          "                   [--face-map FACE.txt | --no-face-map]\n"
          "DEVICE: sim, sim:realtime, serial:/dev/ttyX[@BAUD], tcp:HOST:PORT or bt:ADDRESS\n"
          "Connects (settings query, homing unless --no-home) and streams the program.\n"
          "  --mode line   each line waits for its reply and then MS milliseconds (default 10)\n"
          "  --mode fast   keeps the controller's receive buffer (BYTES, default 128) full\n"
          "  --mount       runs the material mounting sequence with the origin of homeposition.dat first;\n"
          "                without it the program runs in the controller's current coordinates\n"
          "  --start-line N  resumes at line N (1-based) in the frame the broken-off job ran in\n"
          "                (lastjob.txt): where the controller kept its position since the stop, the\n"
          "                job's offset is laid over it again; otherwise it homes (not with --no-home)\n"
          "                and mounts again if that job was mounted; then it lifts the tool, moves\n"
          "                above the line's start, starts the spindle, waits for it and goes on\n"
          "  --accel A     acceleration for the remaining time (default: the controller's $120..$122)\n"
          "  --no-status   never asks the controller for status reports (\"?\")\n"
          "  --face-map F  follows the face probed in F (hanko probe -o); it must belong to the job's\n"
          "                mount. Without it, the map kept with the mount (facemap.txt) is followed\n"
          "                whenever the job runs in a mounted frame (--mount, or a resumed mounted job)\n"
          "  --no-face-map  follows no map\n"
          "A program with a bit change (hanko nc --contour-tool) stops there: change the bit, attach the\n"
          "probe's clip and press Enter; the new bit touches off (setting probe/plateMm: a touch plate's\n"
          "thickness), then Enter again once the clip is off, and the job goes on.\n"
          "On a terminal, \"!\" holds the motion and \"~\" resumes it; Ctrl-C (or SIGTERM, SIGHUP)\n"
          "stops the machine.\n"
          "Exit status 0 only when every line was answered \"ok\".\n";
}

// Single keys from a terminal without Enter; Ctrl-C still raises SIGINT.
class RawKeys {
public:
    // When stdin is not a terminal, or its settings cannot be read, nothing is changed: active()
    // stays false and the destructor restores nothing.
    RawKeys()
    {
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &saved_) != 0)
            return;
        termios raw = saved_;
        // Without ICANON a key arrives at once, and without ECHO it is not printed into the
        // progress line. ISIG is left as it was, which is what keeps Ctrl-C a signal.
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        // A read returns as soon as one byte is there, with no timeout.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawKeys()
    {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    bool active() const { return active_; }

private:
    termios saved_{};
    bool active_ = false;
};

// How deep the program cuts below Z 0 at most (mm).
double deepestCut(const QStringList &program)
{
    // Steps through the whole program and keeps the lowest value seen. The search starts at 0, so
    // a program that never goes below Z 0 gives 0; values of 2, -0.3 and -0.5 give a depth of 0.5.
    LineInterpreter in;
    double lowest = 0;
    for (const QString &line : program) {
        in.step(line);
        lowest = std::min(lowest, in.pz1);
    }
    return -lowest;
}

// Writes *value even when it refuses the text, so callers must go by the result: with min 2, "1"
// stores 1 and returns false, and "abc" stores 0 and returns false.
bool readInt(const QString &text, int min, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= min;
}

} // namespace

// Returns 0 for help or a job that went through completely, 1 when the preparation or the job
// fails, and 2 for wrong arguments or a HankoError thrown while the connection is being set up at
// the end.
int runStream(const QStringList &args)
{
    QString file, device;
    JobOptions job;
    bool home = true, mount = false, status = true, faceMapWanted = true;
    QString faceMapFile;
    int startLine = 1;
    bool startLineGiven = false;
    EngravingOptions engravingOptions;
    SettingsStore settings;
    // The stored setting is only the default: --buffer, read below, writes over it.
    job.stream.rxBufferBytes = settings.value(setting::rxBufferBytes);
    auto number = [](int min, int *value, const char *refusal) {
        // The inner lambda copies the limit, the pointer and the text, because it is called after
        // number() has returned. An empty string means the value was accepted; anything else is
        // the message for the user.
        return [=](const QString &text) { return readInt(text, min, value) ? QString() : QString::fromUtf8(refusal); };
    };
    ArgumentParser parser;
    parser.operand(&file)
        .value({QStringLiteral("--device")}, &device)
        .value({QStringLiteral("--pause")}, number(0, &job.stream.pauseMs, "--pause needs a number of milliseconds"))
        .value({QStringLiteral("--mode")},
               [&](const QString &m) {
                   if (m == QLatin1String("line"))
                       job.stream.mode = StreamMode::Line;
                   else if (m == QLatin1String("fast"))
                       job.stream.mode = StreamMode::Fast;
                   else
                       return QStringLiteral("--mode is line or fast");
                   return QString();
               })
        .value({QStringLiteral("--buffer")},
               number(2, &job.stream.rxBufferBytes, "--buffer needs the controller's receive buffer in bytes"))
        .value({QStringLiteral("--start-line")}, [&](const QString &n) {
            startLineGiven = true;
            return readInt(n, 1, &startLine) ? QString() : QStringLiteral("--start-line needs a line number from 1");
        })
        .flag({QStringLiteral("--no-home")}, &home, false)
        .flag({QStringLiteral("--mount")}, &mount)
        .flag({QStringLiteral("--no-status")}, &status, false)
        .value({QStringLiteral("--face-map")}, &faceMapFile)
        .flag({QStringLiteral("--no-face-map")}, &faceMapWanted, false);
    addEngravingOptions(parser, engravingOptions, {EngravingOption::Acceleration});
    switch (parser.read(args)) {
    case ArgumentParser::Outcome::Help:
        streamUsage(out());
        return 0;
    case ArgumentParser::Outcome::Fault:
        // A value refused is named; any other mistake shows the usage.
        if (parser.fault().kind == ArgumentFault::Kind::BadValue)
            err() << "hanko stream: " << parser.fault().message << '\n';
        else
            streamUsage();
        return 2;
    case ArgumentParser::Outcome::Read:
        break;
    }
    const std::optional<double> accel = engravingOptions.acceleration;
    if (file.isEmpty() || device.isEmpty()) {
        streamUsage();
        return 2;
    }
    if (!faceMapFile.isEmpty() && !faceMapWanted) {
        err() << "hanko stream: --face-map and --no-face-map cannot both be given\n";
        return 2;
    }
    if (startLineGiven && mount) {
        // The frame comes from the broken-off job's record.
        err() << "hanko stream: --start-line makes the broken-off job's frame again itself; leave out --mount\n";
        return 2;
    }

    QStringList program, setup;
    std::optional<JobRecord> record;
    try {
        program = readProgramLines(file);
        estimateProgram(program); // a line that does not read stops us before connecting
        if (startLineGiven) {
            record = loadJobRecord();
            if (!record)
                throw HankoError(QStringLiteral("中断した彫刻の記録（%1）がないため、どの座標で彫っていたか分からず再開できません").arg(jobRecordPath()));
        }
        // The face map belongs to a mount: only a job in a mounted frame can follow one.
        std::optional<Origin> mountedOrigin;
        // Finds the origin of the frame the job will run in. --mount takes the stored origin, or a
        // default one where none is stored; a resumed job takes the one in its record, if it was
        // mounted. In the other cases it stays empty, and a face map named by the user is refused.
        if (mount)
            mountedOrigin = loadOrigin().value_or(Origin{});
        else if (record && record->frame && record->frame->mounted)
            mountedOrigin = record->frame->mounted;
        std::optional<FaceMap> face;
        if (!faceMapFile.isEmpty()) {
            face = loadFaceMap(faceMapFile);
            if (!mountedOrigin)
                throw HankoError(QStringLiteral("--face-map: 面の測定は取り付けた印材の座標のものです。--mount を付けるか、取り付けて彫った彫刻を再開してください"));
            if (!faceMapBelongsTo(*face, *mountedOrigin))
                throw HankoError(QStringLiteral("--face-map: %1 は彫刻原点 X%2 Y%3 Z%4 で測ったもので、この彫刻の原点（X%5 Y%6 Z%7）とは違います。測り直してください")
                                     .arg(faceMapFile, face->frame.x, face->frame.y, face->frame.z, mountedOrigin->x,
                                          mountedOrigin->y, mountedOrigin->z));
        } else if (faceMapWanted && mountedOrigin) {
            face = loadFaceMapFor(*mountedOrigin);
        }
        if (face) {
            if (followsFaceMap(program))
                throw HankoError(QStringLiteral("このプログラムはすでに面の補正がされています。"
                                                "補正を二重にかけないよう、--no-face-map を付けるか補正なしのプログラムを使ってください"));
            // The height differences of the face must fit within the deepest cut. A spread of 0.6
            // mm is refused for a program that cuts 0.5 mm deep; a spread equal to the depth
            // passes.
            const double deepest = deepestCut(program);
            if (face->spread() > deepest)
                throw HankoError(QStringLiteral("面の高低差 %1 mm がプログラムの彫りの深さ %2 mm より大きいため使えません。"
                                                "印材の取り付けを直して測り直すか、--no-face-map を付けてください")
                                     .arg(QString::number(face->spread(), 'f', 3), QString::number(deepest, 'f', 3)));
            // From here on the corrected lines are the program: the line count, the digest
            // compared with the record and the run itself all use them. Keep this step before
            // those checks.
            program = followFaceMap(program, *face);
        }
        if (mountedOrigin)
            err() << faceCorrectionText(face ? &*face : nullptr) << '\n';
        // This also refuses an empty program, since startLine is at least 1.
        if (startLine > program.size())
            throw HankoError(QStringLiteral("--start-line %1: プログラムは%2行です").arg(startLine).arg(program.size()));
        // The mount hanko probe measured: its map stays (the material was not clamped again).
        if (mount)
            setup = mountingProgram(loadOrigin().value_or(Origin{}));
        else if (home)
            setup = {QStringLiteral("$H")};
        job.startLine = startLine - 1;
        // The record is certain to be there: a missing one has thrown above.
        if (startLineGiven) {
            // Resumed in the frame the job ran in, or not at all: a guess could cut elsewhere.
            if (record->digest != programDigest(program))
                throw HankoError(QStringLiteral("中断した彫刻の記録（%1）は別のプログラム（%2）のものです。同じプログラムでなければ再開できません")
                                     .arg(jobRecordPath(), record->program));
            // How it goes on depends on what the controller says once connected.
            setup.clear();
        }
    } catch (const HankoError &e) {
        err() << "hanko stream: " << e.message() << '\n';
        return 1;
    }
    job.record = true;
    job.programPath = QFileInfo(file).absoluteFilePath();

    // Declared before the job, the run and the probe that are built on it, so it is destroyed
    // after them.
    MachineSession session;
    Streamer &streamer = session.streamer();
    if (!status)
        streamer.statusIntervalMs = 0;
    EngraveJob engraving(streamer);
    QEventLoop loop;
    int rc = 1;
    std::optional<int> ended; // an outcome may come before the loop runs
    // QEventLoop::exit() has no effect on a loop that is not running yet. The code is therefore
    // stored as well, and the loop at the end is skipped when one is already there.
    auto end = [&](int code) {
        ended = code;
        loop.exit(code);
    };
    // Set by a stop signal. It keeps the exit status from being 0 even if every line had been
    // answered "ok" by then.
    bool interrupted = false;
    bool progressOpen = false; // the progress line has no line end yet
    QString progress;

    // The progress line is left open so that it can be drawn over. A message first ends that line,
    // or it would be written onto the tail of the progress text.
    auto say = [&](const QString &text) {
        if (progressOpen) {
            err() << '\n';
            progressOpen = false;
        }
        err() << text << '\n';
        err().flush();
    };
    // The escape sequence erases what is left of a longer line before. It is sent only to a
    // terminal, since a log file would keep it as stray characters.
    const bool clearLine = ::isatty(STDERR_FILENO); // the line may get shorter
    auto showProgress = [&] {
        QString line = progress;
        const QString machine = statusText(streamer.status());
        if (!machine.isEmpty())
            line += QStringLiteral("　") + machine;
        // The carriage return goes back to the start of the line, so each progress text replaces
        // the one before it on a terminal.
        err() << '\r' << line << (clearLine ? "\x1b[K" : "");
        err().flush();
        progressOpen = true;
    };
    QObject::connect(&session, &MachineSession::log, [&](const QString &line) { say(line); });
    QObject::connect(&session, &MachineSession::connectFailed, [&](const QString &message) {
        say(QStringLiteral("hanko stream: ") + message);
        end(1);
    });
    QObject::connect(&streamer, &Streamer::problem, [&](const QString &text) { say(text); });
    QObject::connect(&engraving, &EngraveJob::unreadableLine, [&](const QString &text) { say(text); });
    QObject::connect(&engraving, &EngraveJob::notice, [&](const QString &text) { say(text); });
    // Only a changed line is printed again: a log file should not get one copy per G-code line.
    QString lastState;
    QObject::connect(&engraving, &EngraveJob::progressChanged, [&](const QString &text) {
        progress = text;
        showProgress();
    });
    QObject::connect(&streamer, &Streamer::statusReceived, [&](const StatusReport &) {
        if (!engraving.running())
            return;
        // Status reports can repeat the same state, so the line is drawn again only when its text
        // differs from the last one. The progress part is the text kept from the latest
        // progressChanged.
        const QString now = statusText(streamer.status());
        if (now != lastState) {
            lastState = now;
            showProgress();
        }
    });
    EngraveRun run(session, engraving);
    QObject::connect(&run, &EngraveRun::refused, [&](const QString &message, RunRefusal reason) {
        // In alarm, homing is what this command would have done without --no-home.
        say(QStringLiteral("hanko stream: ") + message +
            (reason == RunRefusal::Alarm ? QStringLiteral("（--no-home を付けずに実行すると原点復帰します）") : QString()));
        end(1);
    });
    QObject::connect(&run, &EngraveRun::setUpFailed, [&](const QString &message) {
        say(QStringLiteral("hanko stream: ") + message);
        end(1);
    });
    // The bit change between the passes: the user changes the bit and
    // presses Enter, the new bit touches off, Enter again, and the job goes on.
    FaceProbe probe(session);
    // What the next Enter does; empty while no prompt is open. The bit change goes through it
    // twice: toolChangeNeeded stores the touch-off, and the probe's success stores the step that
    // continues the job.
    std::function<void()> onEnter;
    // True from the Enter that starts the touch-off until the probe succeeds or fails. A success
    // that arrives while it is false is ignored.
    bool toolChangeTouchOff = false;
    ProbeSettings probeSettings;
    probeSettings.plateMm = settings.value(setting::probePlateMm);
    probeSettings.foilMm = settings.value(setting::probeFoilMm);
    QObject::connect(&probe, &FaceProbe::progress, [&](const QString &text) { say(text); });
    QObject::connect(&probe, &FaceProbe::failed, [&](const QString &message) {
        toolChangeTouchOff = false;
        say(QStringLiteral("hanko stream: ") + message);
        // Printed before the run is abandoned, while the job can still be asked for its line. A
        // negative number means there is no line to resume at.
        if (engraving.resumeLine() >= 0)
            say(QStringLiteral("刃を交換して Z 原点を測り直すところから再開するには --start-line %1 を付けて実行してください")
                    .arg(engraving.resumeLine() + 1));
        run.abandon();
        end(1);
    });
    QObject::connect(&probe, &FaceProbe::succeeded, [&] {
        // Reads the flag and clears it in one step, so one touch-off opens the next prompt once.
        if (!std::exchange(toolChangeTouchOff, false))
            return;
        say(QStringLiteral("プローブのクリップを外して Enter を押してください。輪郭を彫ります"));
        onEnter = [&] {
            if (!run.continueAfterToolChange())
                end(1);
        };
    });
    QObject::connect(&run, &EngraveRun::toolChangeNeeded, [&](const CuttingTool &tool) {
        say(QStringLiteral("本彫りが終わりました。スピンドルが止まったら刃を輪郭用の %1 に交換し、"
                           "プローブのクリップを付けて Enter を押してください（やめるときは Ctrl-C）")
                .arg(toolText(tool)));
        onEnter = [&] {
            // Raised before the call, so that a result arriving while touchOff() still runs is not
            // ignored; lowered again if the probe did not start.
            toolChangeTouchOff = true;
            if (!probe.touchOff(probeSettings))
                toolChangeTouchOff = false;
        };
    });
    QObject::connect(&engraving, &EngraveJob::finished, [&](const StreamResult &r) {
        // The job also reports finished when the pass before the bit change is done. Ending the
        // loop here would drop the second pass.
        if (run.step() == EngraveRun::Step::ChangingTool)
            return; // the job goes on after the bit change
        // Lines without an answer are those sent less those answered: 120 sent, 117 "ok" and 1
        // error leave 2.
        say(QStringLiteral("送信 %1/%2 行, ok %3, error %4, 応答なし %5")
                .arg(r.sent).arg(r.lines).arg(r.oks).arg(r.errors).arg(r.sent - r.oks - r.errors));
        if (!r.message.isEmpty())
            say(r.message);
        if (engraving.resumeLine() >= 0)
            say(QStringLiteral("途中から再開するには --start-line %1 を付けて実行してください").arg(engraving.resumeLine() + 1));
        // Success needs both: every line answered "ok" and no stop signal on the way.
        end(r.allOk() && !interrupted ? 0 : 1);
    });
    // The request is put together only now because the controller's timing can be asked for only
    // once the link is up.
    QObject::connect(&session, &MachineSession::connected, [&] {
        // The remaining time plans with the controller's own settings.
        job.controller = session.controllerTiming().value_or(ControllerSettings{});
        // 0 stands for no --accel given.
        job.acceleration = accel.value_or(0);
        RunRequest request;
        request.program = program;
        request.job = job;
        request.setUp = setup;
        request.setUpName = mount ? QStringLiteral("印材取り付け") : QStringLiteral("原点復帰");
        // Empty unless --start-line was given. In a resume the set-up lines are empty instead, and
        // the record and mayHome are what the run has to go by.
        request.resume = record;
        request.mayHome = home;
        run.start(request);
    });

    // "!" and "~" from the keyboard hold and resume the machine.
    // Enter, also from a pipe, answers the bit change's prompts.
    RawKeys keys;
    std::unique_ptr<QSocketNotifier> keyboard;
    {
        keyboard = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keyboard.get(), &QSocketNotifier::activated, [&] {
            char c = 0;
            // At the end of input, read() returns 0 and the descriptor stays readable, so the
            // notifier would fire without end if it were not disabled.
            if (::read(STDIN_FILENO, &c, 1) != 1) {
                keyboard->setEnabled(false);
                // An open prompt can no longer be answered, so the run ends here. With no prompt
                // open, only the keyboard is given up and the job goes on.
                if (onEnter) {
                    onEnter = {};
                    say(QStringLiteral("hanko stream: 入力が閉じられたため、刃の交換の前で終わります"));
                    run.abandon();
                    end(1);
                }
                return;
            }
            if ((c == '\n' || c == '\r') && onEnter) {
                // onEnter is emptied before the stored step is called. That step may lead to the
                // next prompt being stored, and clearing afterwards would wipe it out; it also
                // means a second Enter does not repeat the step.
                std::exchange(onEnter, {})();
                return;
            }
            // Checked after Enter on purpose: a pipe may answer the prompts, but hold and resume
            // are taken only from a terminal in raw mode.
            if (!keys.active())
                return;
            // Both keys do nothing before the link is open or after it has closed.
            if (c == '!' && session.isOpen()) {
                streamer.hold();
                say(QStringLiteral("一時停止しました（~ で再開）"));
            } else if (c == '~' && session.isOpen()) {
                streamer.resume();
                say(QStringLiteral("再開します"));
            }
        });
    }

    // Ctrl-C must stop the machine, not just this program.
    std::optional<StopSignals> stopSignals;
    stopSignals.emplace([&] {
        // Set before anything is stopped, so that a finished signal sent during stop() already
        // sees it.
        interrupted = true;
        say(QStringLiteral("中断します（ソフトリセット送信）"));
        // The reset is on the wire when stop() returns.
        if (probe.running())
            probe.stop();
        else if (streamer.running())
            streamer.stop();
        else {
            // Neither the probe nor the streamer is at work, for example while a prompt waits for
            // Enter. The two branches above leave the ending to the signals connected earlier;
            // here none can be counted on, so the loop is ended directly.
            run.abandon();
            streamer.stop();
            end(1);
        }
    });

    try {
        // Connecting comes after all the handlers are in place, since connected or connectFailed
        // may be sent before this call returns.
        session.connectTo(parseDevice(device));
        // If the command has already ended, exec() would wait for an exit that has gone by.
        rc = ended ? *ended : loop.exec();
        // Must come before the link is closed, or a reset still waiting for the machine to come to
        // rest would not be sent. It returns at once when no stop is under way.
        awaitStopReset(session);
    } catch (const HankoError &e) {
        say(QStringLiteral("hanko stream: ") + e.message());
        rc = 2;
    }
    session.disconnectLink();
    // Kept until the link is closed: a second Ctrl-C during the wait above still comes to the
    // handler here instead of ending the process through the old one.
    stopSignals.reset();
    return rc;
}

} // namespace hanko::cli
