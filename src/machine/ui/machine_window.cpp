/*
 * Operates the machine from one window: connecting, homing, mounting, probing, laser aids, and
 * engraving or resuming a program. The panels emit signals, the slots here add the settings and
 * the machine's frame, and JobStream or FaceProbe does the work over a session taken from the
 * workspace. Results come back as signals, and updateControls() turns the current link phase into
 * what may be pressed. A program can be rewritten to follow a measured face before it is sent, so
 * resuming has to repeat that rewriting before it can compare programs.
 */
#include "machine/ui/machine_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/hanko_error.h"
#include "machine/grbl_codes.h"
#include "machine/motion_planner.h"
#include "machine/face_map.h"
#include "machine/origin_file.h"
#include "machine/result_wording.h"
#include "machine/job_record.h"
#include "machine/face_following.h"
#include "machine/machine_kind.h"
#include "nc/laser_framing.h"
#include "nc/laser_test_grid.h"
#include "base/settings_store.h"
#include "nc/nc_program.h"
#include "machine/ui/device_picker.h"
#include "machine/ui/face_panel.h"
#include "machine/ui/job_controls.h"
#include "machine/ui/job_stream.h"
#include "machine/ui/job_view.h"
#include "machine/ui/origin_panel.h"
#include "ui_common/cut_simulation_dialog.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
const QString kBusy = QStringLiteral("送信中です。終わるか「停止」を押してからにしてください");
}

MachineWindow::MachineWindow(Workspace &workspace, Navigator &navigator)
    : TaskWindow(workspace, navigator), session_(workspace.machine())
{
    setupWindow(this, "FormTyokoku", QString(), 447, 480);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);
    view_ = new JobView(this);
    devices_ = new DevicePicker(workspace_.settings(), this);
    origin_ = new OriginPanel(this);
    face_ = new FacePanel(this);
    // From here the order of creation counts: the stream takes references to view_ and controls_,
    // and setBladeStep() and updateTitle() below already use the panels.
    probe_ = new FaceProbe(session_, this);
    laserRow_ = new QWidget(this);
    laserRow_->setObjectName(QStringLiteral("laserRow"));
    traceButton_ = named(new QPushButton(QStringLiteral("範囲を照らす"), laserRow_), "traceOutlineButton");
    testButton_ = named(new QPushButton(QStringLiteral("出力テスト"), laserRow_), "laserTestButton");
    {
        auto *row = new QHBoxLayout(laserRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(traceButton_);
        row->addWidget(testButton_);
        row->addStretch();
    }
    controls_ = new JobControls(this);
    stream_ = new JobStream(session_, *view_, *controls_, this);
    closeButton_ = named(new QPushButton(QStringLiteral("閉じる"), this), "Button10");
    root->addWidget(view_, 1);
    for (QWidget *part : std::initializer_list<QWidget *>{devices_, origin_, face_, laserRow_, controls_, closeButton_})
        root->addWidget(part);
    setBladeStep(BladeStep::Mount);
    updateTitle();

    connect(devices_, &DevicePicker::connectClicked, this, &MachineWindow::connectMachine);
    connect(devices_, &DevicePicker::disconnectClicked, this, &MachineWindow::disconnectMachine);
    connect(devices_, &DevicePicker::usbModeChanged, this, &MachineWindow::updateTitle);
    connect(devices_, &DevicePicker::log, view_, &JobView::log);
    connect(devices_, &DevicePicker::searching, view_, [this](const QString &text) { view_->setStatus(text); });
    // A device found while the session is busy leaves the status line to the work in progress.
    connect(devices_, &DevicePicker::found, this, [this](const QString &text) {
        if (!session_.busy())
            view_->setStatus(text);
    });
    connect(controls_, &JobControls::homeClicked, this, &MachineWindow::homeMachine);
    connect(controls_, &JobControls::bladeClicked, this, &MachineWindow::mountOrRaiseBlade);
    connect(controls_, &JobControls::engraveClicked, this, &MachineWindow::engrave);
    connect(controls_, &JobControls::stopClicked, this, &MachineWindow::stopMachine);
    connect(controls_, &JobControls::holdClicked, this, &MachineWindow::holdOrResume);
    connect(controls_, &JobControls::resumeClicked, this, &MachineWindow::resumeFromLine);
    connect(controls_, &JobControls::previewClicked, this, &MachineWindow::previewProgram);
    connect(controls_, &JobControls::simulateClicked, this, &MachineWindow::simulateProgram);
    connect(controls_, &JobControls::sendClicked, this, &MachineWindow::sendQueue);
    connect(controls_, &JobControls::receiveClicked, this, &MachineWindow::readOneReply);
    connect(closeButton_, &QPushButton::clicked, this, &MachineWindow::closeWindow);
    connect(face_, &FacePanel::followToggled, this, &MachineWindow::showFaceMap);
    connect(face_, &FacePanel::touchOffClicked, this, &MachineWindow::touchOffProbe);
    connect(traceButton_, &QPushButton::clicked, this, &MachineWindow::traceOutline);
    connect(testButton_, &QPushButton::clicked, this, &MachineWindow::burnMaterialTest);
    connect(face_, &FacePanel::measureClicked, this, &MachineWindow::measureFace);
    connect(stream_, &JobStream::toolChangeNeeded, this, &MachineWindow::changeTool);
    connect(probe_, &FaceProbe::progress, this, [this](const QString &text) { view_->setStatus(text); });
    connect(probe_, &FaceProbe::failed, this, &MachineWindow::onProbeFailed);
    connect(probe_, &FaceProbe::touchedOff, this, [this](const Origin &) {
        origin_->recall(); // the Z the touch-off found, as saved
        view_->setStatus(QStringLiteral("Z原点を測りました"));
    });
    connect(probe_, &FaceProbe::mapped, this, [this](const FaceMap &map) {
        showFaceMap();
        view_->setStatus(QStringLiteral("面を測りました（高低差 %1 mm）").arg(QString::number(map.spread(), 'f', 3)));
    });
    // std::exchange reads and clears the flag in one step. An ordinary touch-off or face
    // measurement stops at the return; one made for a tool change goes on to the outline, once the
    // user has had the chance to take the clip off.
    connect(probe_, &FaceProbe::succeeded, this, [this] {
        updateControls();
        if (!std::exchange(toolChangeTouchOff_, false))
            return;
        inform(this, QStringLiteral("プローブのクリップを外してから OK を押してください。輪郭を彫ります。"));
        if (!stream_->continueAfterToolChange())
            stream_->abandonToolChange();
    });

    connect(&session_, &MachineSession::log, view_, &JobView::log);
    // A new link is homed at once, before the user can choose a position that depends on it.
    connect(&session_, &MachineSession::connected, this, [this] {
        view_->setStatus(QStringLiteral("接続しました"));
        homeMachine();
        updateControls();
    });
    connect(&session_, &MachineSession::connectFailed, this, &MachineWindow::onConnectFailed);
    connect(&session_, &MachineSession::linkClosed, this, &MachineWindow::onLinkClosed);
    connect(stream_, &JobStream::stateChanged, this, &MachineWindow::updateControls);
    // An alarm or a hold shows in the status reports first.
    connect(&session_.streamer(), &Streamer::statusReceived, this, &MachineWindow::updateControls);
    connect(&session_.streamer(), &Streamer::controllerReset, this, &MachineWindow::updateControls);
    // A stop ends with the reset once the machine is at rest.
    connect(&session_.streamer(), &Streamer::resetSent, this, &MachineWindow::updateControls);
    connect(&workspace_, &Workspace::programChanged, this, &MachineWindow::onProgramChanged);

    // Creation: the origin as last saved, then the devices.
    if (QFile::exists(originPath()))
        origin_->recall();
    // These calls come after the connects, so signals they emit already reach their slots.
    devices_->detect();
    offerRecordedResume();
    updateControls();
}

MachineWindow::~MachineWindow()
{
    // The session's own signals are cut off first, so none of them can call a slot here while the
    // stream is being deleted.
    session_.disconnect(this);
    // The job goes before the views it reports to.
    delete stream_;
}

const QImage &MachineWindow::pathBitmap() const { return view_->path(); }
int MachineWindow::resumeLine() const { return stream_->resumeLine(); }
bool MachineWindow::usbMode() const { return devices_->usbMode(); }
void MachineWindow::setViewDiameter(const QString &diameter) { controls_->setViewDiameter(diameter); }
// The list names the link to make; it stays as it is while one is open.
void MachineWindow::detectDevices()
{
    // The false says there is no job to resume; it is passed because just the detect flag is read
    // from the result.
    if (enabledControls(linkPhase(), false).detect)
        devices_->detect();
}
void MachineWindow::toggleUsbMode()
{
    if (enabledControls(linkPhase(), false).usbMode)
        devices_->toggleUsbMode();
}
void MachineWindow::saveOrigin() { origin_->save(); }
void MachineWindow::recallOrigin() { origin_->recall(); }
void MachineWindow::checkLinePause() { controls_->checkLinePause(); }

void MachineWindow::updateTitle()
{
    setWindowTitle(usbMode() ? QStringLiteral("彫刻(USB接続)") : QStringLiteral("彫刻(BlueTooth接続)"));
}

// Closing by the title bar goes back to the editor, not the guide.
void MachineWindow::returnFromClose() { navigator_.showEditor(this); }

// Drops the resume offer when the program differs from the broken-off one. A program that followed
// a face map is exempt, because its lines differ from the workspace's plain program even when
// nothing was made anew; resumeFromLine() settles that case by following the map again. The offer
// from the job record is then tried for the new program.
void MachineWindow::onProgramChanged()
{
    // A new program has its own time and nothing of the old one to resume.
    controls_->showEstimate(QString());
    if (!session_.streamer().running())
        view_->clearProgramStatus();
    // The same program made again can still go on where it broke off.
    if (workspace_.program() != stream_->resumeProgram() && !followsFaceMap(stream_->resumeProgram()))
        stream_->offerResume(-1);
    offerRecordedResume();
}

// Gives no map when the frame is unknown or has no mounted origin, because a map is looked up by
// its mount.
std::optional<FaceMap> MachineWindow::faceMapFor(const std::optional<JobFrame> &frame) const
{
    if (!frame || !frame->mounted)
        return std::nullopt;
    try {
        return loadFaceMapFor(*frame->mounted);
    } catch (const HankoError &) {
        return std::nullopt; // an unreadable map is none; measuring again writes a new one
    }
}

// Two results must be kept apart. The program comes back unchanged when following is off or there
// is no map, while nullopt means following failed and the user has already been warned, so callers
// simply return.
std::optional<QStringList> MachineWindow::programAsSent(const QStringList &program, const std::optional<JobFrame> &frame)
{
    const std::optional<FaceMap> map = face_->followWanted() ? faceMapFor(frame) : std::nullopt;
    if (!map)
        return program;
    try {
        const double depth = workspace_.programSettings().depthMain.toDouble();
        if (depth > 0 && map->spread() > depth)
            throw HankoError(QStringLiteral("面の高低差 %1 mm が彫りの深さ %2 mm より大きいため、面の補正ができません。"
                                            "印材の取り付けを直して測り直すか、「面の補正」を外してください")
                                 .arg(QString::number(map->spread(), 'f', 3), QString::number(depth, 'f', 3)));
        return followFaceMap(program, *map);
    } catch (const HankoError &e) {
        warn(this, e.message());
        return std::nullopt;
    }
}

bool MachineWindow::laserChosen() { return workspace_.settings().value(setting::machineKind) == QLatin1String("laser"); }

// Agreement is stored, so later calls return at once. A refusal is not stored, and the question
// comes again next time.
bool MachineWindow::laserSafetyConfirmed()
{
    if (workspace_.settings().value(setting::laserSafetyConfirmed))
        return true;
    if (ask(this, QStringLiteral("レーザーを使う前に:\n"
                                 "・レーザーの波長に合った保護メガネを、まわりの人も含めて必ずかけてください。\n"
                                 "・動いているレーザーから目を離さず、その場を離れないでください。燃えやすい物を近くに置かないでください。\n"
                                 "・「停止」、通信の切断、アラームでレーザーは消えます（「一時停止」中も消えます）。"),
            {QStringLiteral("理解しました"), QStringLiteral("キャンセル")}) != 0)
        return false;
    workspace_.settings().setValue(setting::laserSafetyConfirmed, true);
    return true;
}

void MachineWindow::runLaserAid(const QStringList &program, const QString &caption)
{
    if (!laserSafetyConfirmed())
        return;
    if (!laserModeOn())
        return;
    // The send list is filled after begin() has accepted the program; a refusal leaves the earlier
    // rows in place.
    if (stream_->begin(program, caption, stream_->options(workspace_.settings())))
        view_->setQueue(program);
}

// True when the controller's settings raise no objection, and also without a link, where nothing
// could be switched and begin() is left to deal with it. Once the question has been asked the
// result is false whatever the answer: the switch is itself a stream, so the caller's program must
// wait for another press.
bool MachineWindow::laserModeOn()
{
    const std::optional<QString> no = machineKindRefusal(MachineKind::Laser, session_.controllerSettings());
    if (!no || !session_.isOpen())
        return true;
    // The controller takes "$32=1" and keeps it: offer it rather than send the user to a console.
    if (ask(this, *no + QStringLiteral("\n\nコントローラーをレーザーモード（$32=1）に切り替えますか？切り替わったら、もう一度押してください。"),
            {QStringLiteral("切り替える"), QStringLiteral("キャンセル")}) == 0)
        stream_->begin({QStringLiteral("$32=1")}, QStringLiteral("レーザーモードに切り替え中…"), {});
    return false;
}

void MachineWindow::traceOutline()
{
    LaserFramingSettings framing;
    try {
        framing.sizeMm = parseDiameter(workspace_.programSettings().diameter);
        framing.square = workspace_.document().design.isSquare();
        framing.powerPercent = workspace_.settings().value(setting::laserFramingPercent);
        framing.feed = workspace_.settings().value(setting::laserFramingFeed);
        // In Grbl, $30 is the S value that stands for full power. 1000 is assumed when the
        // controller's settings hold no entry for it.
        framing.maxS = session_.controllerSettings().value(30, QStringLiteral("1000")).toDouble();
        runLaserAid(buildFramingProgram(framing), QStringLiteral("範囲を照らしています…"));
    } catch (const HankoError &e) {
        warn(this, e.message());
    }
}

void MachineWindow::burnMaterialTest()
{
    try {
        LaserTestSettings test = storedLaserTestSettings(workspace_.settings());
        test.maxS = session_.controllerSettings().value(30, QStringLiteral("1000")).toDouble();
        // Built before the question, so settings that cannot make a program give a warning instead
        // of asking for scrap material to be laid out.
        const QStringList program = buildLaserTestProgram(test);
        if (ask(this, QStringLiteral("端材を置いて「焼く」を押してください。%1 × %2 の四角を焼きます。\n\n").arg(test.rows).arg(test.columns)
                          + laserTestLegend(test),
                {QStringLiteral("焼く"), QStringLiteral("キャンセル")}) != 0)
            return;
        runLaserAid(program, QStringLiteral("出力テスト中…"));
    } catch (const HankoError &e) {
        warn(this, e.message());
    }
}

ProbeSettings MachineWindow::probeSettings()
{
    ProbeSettings settings;
    settings.plateMm = workspace_.settings().value(setting::probePlateMm);
    settings.foilMm = workspace_.settings().value(setting::probeFoilMm);
    return settings;
}

void MachineWindow::touchOffProbe()
{
    const double plate = workspace_.settings().value(setting::probePlateMm);
    // A plate thickness above zero selects the touch plate instructions, otherwise the clip goes
    // on the material or on foil. The 'g' format drops trailing zeros, so 1.50 reads as 1.5.
    const QString attach = plate > 0 ? QStringLiteral("プローブのクリップを刃に付け、厚さ %1 mm のタッチプレートを刃の下に置いてください。")
                                           .arg(QString::number(plate, 'g', 4))
                                     : QStringLiteral("プローブのクリップを刃に付け、もう一方を印材（電気を通さない印材はその面に貼ったアルミ箔）に付けてください。");
    if (ask(this, attach + QStringLiteral("\n刃が彫刻原点の上にゆっくり下りて、面に触れた高さを Z 原点にします。"),
            {QStringLiteral("測る"), QStringLiteral("キャンセル")}) != 0)
        return;
    // The outcome arrives later through the probe's signals. Updating the controls now lets them
    // see that the probe is running.
    probe_->touchOff(probeSettings());
    updateControls();
}

void MachineWindow::measureFace()
{
    const NcSettings &nc = workspace_.programSettings();
    FaceArea area;
    try {
        // An unreadable diameter ends here, before the user is asked to prepare the clip.
        area.sizeMm = parseDiameter(nc.diameter);
    } catch (const HankoError &e) {
        warn(this, e.message());
        return;
    }
    area.square = workspace_.document().design.isSquare();
    if (ask(this, QStringLiteral("プローブのクリップを付けたまま（タッチプレートは外して）「測る」を押してください。\n"
                                 "直径 %1 mm の印材の面を、縁から少し内側の格子の点で測ります。").arg(nc.diameter),
            {QStringLiteral("測る"), QStringLiteral("キャンセル")}) != 0)
        return;
    ProbeSettings settings = probeSettings();
    settings.plateMm = 0; // the grid touches the face itself
    probe_->mapFace(settings, area);
    updateControls();
}

// Second half of a two-tool job. The stream waits while the user changes the bit, the probe finds
// the new Z origin, and the succeeded handler in the constructor continues with the outline.
// Cancelling, a probe that does not start, one that fails, and a refused continuation each abandon
// the change, so the stream is not left waiting.
void MachineWindow::changeTool(const CuttingTool &tool)
{
    const QString name = tool.kind == CutterKind::Flat
                             ? QStringLiteral("エンドミル 直径 %1 mm").arg(tool.width)
                             : QStringLiteral("Vビット %1° 先端 %2 mm").arg(tool.angleDeg).arg(tool.width);
    if (ask(this, QStringLiteral("本彫りが終わりました。スピンドルが止まったら、刃を輪郭用の %1 に交換してください。\n"
                                 "交換したらプローブのクリップを付けて「測る」を押してください。新しい刃で Z 原点を測ってから輪郭を彫ります。")
                      .arg(name),
            {QStringLiteral("測る"), QStringLiteral("やめる")}) != 0) {
        stream_->abandonToolChange();
        return;
    }
    // Set before touchOff(), so the flag is in place however soon the probe reports. It is cleared
    // again if the start is refused; otherwise a later ordinary touch-off would be taken for the
    // tool change.
    toolChangeTouchOff_ = true;
    if (!probe_->touchOff(probeSettings())) {
        toolChangeTouchOff_ = false;
        stream_->abandonToolChange();
    }
    updateControls();
}

void MachineWindow::onProbeFailed(const QString &message)
{
    view_->setStatus(message);
    fail(this, message);
    // The probe also fails outside a tool change, and then there is nothing to abandon.
    if (std::exchange(toolChangeTouchOff_, false))
        stream_->abandonToolChange();
    updateControls();
}

void MachineWindow::showFaceMap()
{
    const std::optional<JobFrame> frame = stream_->programRunning() ? stream_->runningFrame() : session_.frames().frame();
    // The main depth goes along with the map because programAsSent() compares the same two values
    // before it follows a face.
    face_->showMap(faceMapFor(frame), workspace_.programSettings().depthMain.toDouble());
}

void MachineWindow::offerRecordedResume()
{
    const QStringList program = workspace_.program();
    stream_->offerRecordedResume(program);
    // The program as made is tried first. The second attempt is for a job sent in its followed
    // form, which needs following to be switched on and a program to follow with.
    if (stream_->resumeLine() >= 0 || program.isEmpty() || !face_->followWanted())
        return;
    // A job that followed the face map of its mount can go on as it was sent.
    try {
        // The map is looked up by the frame in the record, not the session's current one, since
        // the job may have run on another mount. An unreadable record or map simply leaves no
        // offer.
        const std::optional<JobRecord> record = loadJobRecord();
        if (const std::optional<FaceMap> map = record ? faceMapFor(record->frame) : std::nullopt)
            stream_->offerRecordedResume(followFaceMap(program, *map));
    } catch (const HankoError &) {
    }
}

void MachineWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    // A laser has no bit to touch off; a spindle has nothing to trace or test.
    const bool laser = laserChosen();
    face_->setVisible(!laser);
    laserRow_->setVisible(laser);
    // Coming back to the window never resumes an old queue.
    if (session_.streamer().running())
        return;
    // sendQueue() sends whatever rows the list holds, so rows left from an earlier visit must go.
    view_->clearQueue();
    if (stream_->resumeLine() >= 0)
        view_->setStatus(brokenOffText(stream_->resumeLine()));
}

// ---- the link ----

bool MachineWindow::mayLeave(const QString &question)
{
    // The question is put just while a program runs. A short command such as homing lets the user
    // leave without being asked.
    return !stream_->programRunning() || ask(this, question);
}

void MachineWindow::closeEvent(QCloseEvent *e)
{
    if (!mayLeave(QStringLiteral("彫刻中です。機械を停止して閉じますか？"))) {
        // Ignoring the event keeps the window open and the job running.
        e->ignore();
        return;
    }
    // A job must not keep running with no window left to stop it.
    stream_->endLink();
    updateControls();
    TaskWindow::closeEvent(e);
}

// The button's way out. It goes through the navigator instead of a close event, so it has to ask
// and end the link itself, as closeEvent() does.
void MachineWindow::closeWindow()
{
    if (!mayLeave(QStringLiteral("彫刻中です。機械を停止して閉じますか？")))
        return;
    stream_->endLink();
    view_->setTool(std::nullopt);
    view_->setMachineState(QString());
    updateControls();
    navigator_.showEditor(this);
}

void MachineWindow::disconnectMachine()
{
    if (!mayLeave(QStringLiteral("彫刻中です。機械を停止して通信を終了しますか？")))
        return;
    // The window stays: the user may connect again, or to another machine.
    stream_->endLink();
    view_->setTool(std::nullopt);
    view_->setMachineState(QString());
    // The resume line is read after endLink(), so the text tells where things stand once the link
    // has ended.
    view_->setStatus(disconnectedText(stream_->resumeLine()));
    updateControls();
}

void MachineWindow::connectMachine()
{
    if (session_.busy()) {
        inform(this, QStringLiteral("通信中です。終わるまでお待ちください"));
        return;
    }
    setBladeStep(BladeStep::Mount);
    controls_->checkLinePause();
    const QString device = devices_->device();
    if (device.isEmpty()) {
        warn(this, QStringLiteral("接続する機器を選んでください（「デバイス検出」）"));
        return;
    }
    try {
        // This only starts the attempt: the session answers with connected or connectFailed. The
        // catch deals with errors raised before that, for example by the device name.
        session_.connectTo(parseDevice(device));
        view_->setStatus(QStringLiteral("接続中…"));
        view_->setMachineState(QString());
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
    updateControls();
}

void MachineWindow::onConnectFailed(const QString &message)
{
    view_->setStatus(message);
    view_->setMachineState(QString());
    updateControls();
    warn(this, QStringLiteral("接続できませんでした: ") + message);
}

// The warning is for a link lost unexpectedly. One that endLink() is closing gives none, and
// during a stream the report is left to the stream.
void MachineWindow::onLinkClosed()
{
    updateControls();
    view_->setTool(std::nullopt);
    view_->setMachineState(QString());
    // During a stream the stream's own end reports it.
    if (!session_.streamer().running() && !stream_->endingLink()) {
        view_->setStatus(QStringLiteral("接続が切れました"));
        warn(this, QStringLiteral("機械との接続が切れました"));
    }
}

// ---- streaming ----

void MachineWindow::sendQueue() { stream_->begin(view_->queue(), QString(), stream_->options(workspace_.settings())); }

void MachineWindow::readOneReply()
{
    // Not while the session is busy, when incoming replies belong to the work under way.
    if (session_.isOpen() && !session_.busy())
        session_.streamer().readOne();
}

void MachineWindow::stopMachine()
{
    if (!enabledControls(linkPhase(), false).stop)
        return;
    // A probe run is stopped through the probe, so that it knows its run was ended; any other
    // stream is stopped directly.
    if (probe_->running())
        probe_->stop(); // as a job: hold, then the reset at rest
    else
        session_.streamer().stop();
    view_->clearQueue();
    controls_->showHeld(false);
}

void MachineWindow::holdOrResume()
{
    if (!session_.isOpen())
        return;
    Streamer &s = session_.streamer();
    // Two sources are needed: holding() is the streamer's own knowledge, while the last status
    // report can show a hold that was not requested in this window.
    const std::optional<StatusReport> &last = s.status().last();
    const bool held = s.holding() || (last && last->state == MachineState::Hold);
    held ? s.resume() : s.hold();
    // held is the state before the press, so the button shows its opposite.
    controls_->showHeld(!held);
    updateControls();
}

// The step and the button's appearance change together here; setting bladeStep_ alone would let
// the button announce one action and perform the other.
void MachineWindow::setBladeStep(BladeStep next)
{
    bladeStep_ = next;
    controls_->showBladeStep(next);
}

void MachineWindow::homeMachine()
{
    if (stream_->begin({QStringLiteral("$H")}, QStringLiteral("原点復帰中…"), {}))
        setBladeStep(BladeStep::Mount);
}

// One button with two actions in turn. Mounting sends the program for the saved origin and moves
// on to RaiseBlade; the next press lifts the blade to Z0.5 and returns to Mount. The step moves on
// only if begin() accepts, so a refused press can be repeated. Without an origin nothing is sent.
void MachineWindow::mountOrRaiseBlade()
{
    if (bladeStep_ == BladeStep::Mount) {
        const std::optional<Origin> o = origin_->origin();
        if (o && stream_->begin(mountingProgram(*o), QStringLiteral("印材取り付け中…"), {})) {
            // The material is clamped anew: the face measured before is not its face.
            forgetFaceMap();
            setBladeStep(BladeStep::RaiseBlade);
        }
    } else if (stream_->begin({QStringLiteral("G0 Z0.5")}, QStringLiteral("刃UP中…"), {})) {
        setBladeStep(BladeStep::Mount);
    }
}

// Sends the workspace's program from its first line. The laser questions depend on the program
// itself, not on the machine kind chosen in the settings.
void MachineWindow::engrave()
{
    const QStringList program = workspace_.program();
    if (program.isEmpty()) {
        warn(this, QStringLiteral("NCコードがありません。編集画面の「コード作成」で作ってください"));
        return;
    }
    // Busy, without a link or in alarm, the run says why not; the resume point stays.
    if (isLaserProgram(program) && (!laserSafetyConfirmed() || !laserModeOn()))
        return;
    // Follows the face measured for the current mount. Without a value the user has already seen
    // the reason.
    const std::optional<QStringList> sent = programAsSent(program, session_.frames().frame());
    if (!sent)
        return;
    RunRequest request;
    request.program = *sent;
    request.job = stream_->options(workspace_.settings());
    // The picture replaces the logs just when the run has a chance to start; otherwise the logs
    // stay visible.
    if (!session_.busy() && session_.isOpen())
        view_->showPath();
    if (stream_->beginProgram(std::move(request)))
        setBladeStep(BladeStep::Mount);
}

// Continues a broken-off program, provided the workspace still yields the same lines. The stored
// program is what gets sent, and the workspace's program serves as the check.
void MachineWindow::resumeFromLine()
{
    if (stream_->resumeLine() < 0)
        return;
    const QStringList program = stream_->resumeProgram();
    // A job that followed a face map went as the map made it: the same program made again, followed again.
    const std::optional<FaceMap> map = followsFaceMap(program) ? faceMapFor(stream_->resumeFrame()) : std::nullopt;
    QStringList current = workspace_.program();
    try {
        // If the map is gone or cannot be followed, current stays the plain program. It then
        // differs from the followed one, and the resume is refused below rather than run with
        // heights nobody can confirm.
        if (map)
            current = followFaceMap(current, *map);
    } catch (const HankoError &) {
    }
    if (program != current) {
        warn(this, QStringLiteral("NCコードが作り直されたため、中断した彫刻は再開できません"));
        stream_->offerResume(-1);
        return;
    }
    RunRequest request;
    request.program = program;
    request.job = stream_->options(workspace_.settings());
    // The options come from the settings, and the start line is then set to the one chosen in the
    // controls.
    request.job.startLine = controls_->chosenResumeLine();
    // The job's record says in which frame it ran and whether the controller
    // kept its position; without one, only the frame this window knows.
    JobRecord record;
    try {
        // The digest ties the record to this program. A record left by another job would bring the
        // wrong frame, so the stream's own resume frame is used instead, as it is when the record
        // cannot be read.
        if (const std::optional<JobRecord> r = loadJobRecord(); r && r->digest == programDigest(program))
            record = *r;
        else
            record.frame = stream_->resumeFrame();
    } catch (const HankoError &) {
        record.frame = stream_->resumeFrame();
    }
    request.resume = record;
    // Handed over as a function, so the question is put only if the run finds the frame unknown.
    // No saved origin, or a refusal, gives nullopt.
    request.originForUnknownFrame = [this]() -> std::optional<Origin> {
        const std::optional<Origin> mount = origin_->origin();
        if (!mount || !ask(this, QStringLiteral("中断した彫刻がどの座標で彫っていたか（印材取り付けをしたかどうか）分かりません。\n"
                                                "彫刻原点 X%1 Y%2 Z%3 に印材を取り付けた座標で再開しますか？")
                                     .arg(mount->x, mount->y, mount->z)))
            return std::nullopt;
        return mount;
    };
    if (!session_.busy() && session_.isOpen())
        view_->showPath();
    if (stream_->beginProgram(std::move(request)))
        setBladeStep(BladeStep::Mount);
}

void MachineWindow::previewProgram()
{
    if (session_.streamer().running()) {
        inform(this, kBusy);
        return;
    }
    view_->showPath();
    // The time of the program as it will be sent: following the face, it has more lines.
    const std::optional<QStringList> sent = programAsSent(workspace_.program(), session_.frames().frame());
    if (!sent)
        return;
    const QStringList &program = *sent;
    view_->setQueue(program);
    view_->path().fill(0xFFFFFFFF);
    controls_->showLinesDone(0);
    double total = 0;
    try {
        // One pass both draws the path and adds up its time. 500 stands in while the session knows
        // no acceleration.
        total = estimateProgram(program, &view_->path(), controls_->view(), controls_->mirrored(),
                                session_.acceleration().value_or(500));
        // With the controller's settings known, its own planning times the program.
        if (const std::optional<ControllerSettings> timing = session_.controllerTiming())
            total = plannedTotal(program, *timing);
    } catch (const HankoError &e) {
        // Whatever was drawn before the error is still shown, next to the message.
        view_->updatePath();
        fail(this, e.message());
        return;
    }
    view_->updatePath();
    controls_->showEstimate(totalText(total));
    // Marked as ProgramTime so that clearProgramStatus() can remove it when the program changes.
    view_->setStatus(estimateText(total), JobView::Status::ProgramTime);
}

void MachineWindow::simulateProgram()
{
    // Made on first use and kept for later ones; as a child of the window it is deleted with it.
    if (!simulation_)
        simulation_ = new CutSimulationDialog(this);
    simulation_->simulate(workspace_.document(), workspace_.programSettings(), workspace_.program());
}

// The order of the tests decides. Connecting comes before the check for an open link, and a
// running stream before the alarm, so an alarm during a job counts as Running or Held until the
// stream ends.
LinkPhase MachineWindow::linkPhase() const
{
    if (session_.connecting())
        return LinkPhase::Connecting;
    if (!session_.isOpen())
        return LinkPhase::NoLink;
    const Streamer &s = session_.streamer();
    if (s.running()) {
        if (!stream_->programRunning())
            return LinkPhase::ShortCommand;
        const std::optional<StatusReport> &last = s.status().last();
        // || binds tighter than ?:, so either sign of a hold gives Held.
        return s.holding() || (last && last->state == MachineState::Hold) ? LinkPhase::Held : LinkPhase::Running;
    }
    return session_.alarmed() ? LinkPhase::Alarm : LinkPhase::Idle;
}

void MachineWindow::updateControls()
{
    const EnabledControls c = enabledControls(linkPhase(), stream_->resumeLine() >= 0);
    devices_->showEnabled(c);
    controls_->showEnabled(c);
    // Probing needs the machine idle and the material mounted in a known frame.
    const std::optional<JobFrame> mounted = session_.frames().frame();
    // The last test looks inside the frame: a frame can be known and still have no mounted origin.
    const bool probeMay = linkPhase() == LinkPhase::Idle && !probe_->running() && mounted && mounted->mounted;
    face_->setProbingEnabled(probeMay, probeMay);
    // The map belongs to the mount: it changes with the frame and after measuring.
    // A running job shows its own frame (a resume may lay its offset again in a way
    // the lines alone do not tell).
    const std::optional<JobFrame> frame = stream_->programRunning() ? stream_->runningFrame() : session_.frames().frame();
    const std::optional<Origin> mount = frame ? frame->mounted : std::nullopt;
    // The file's time reveals a new measurement on an unchanged mount. A missing file gives an
    // invalid time, which compares equal to the next invalid one.
    const QDateTime stamp = QFileInfo(faceMapPath()).lastModified();
    // shownFaceMount_ is an optional holding an optional: empty outside means nothing has been
    // shown yet, empty inside means shown without a mount. Since status reports call this method
    // again and again, the comparison avoids loading the map each time.
    if (!shownFaceMount_ || *shownFaceMount_ != mount || shownFaceStamp_ != stamp) {
        shownFaceMount_ = mount;
        shownFaceStamp_ = stamp;
        showFaceMap();
    }
}

} // namespace hanko::ui
