#include "machine/ui/machine_window.h"

#include "machine/motion_planner.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/hanko_error.h"
#include "document/rounding.h"
#include "machine/job_record.h"
#include "machine/motion_planner.h"
#include "machine/origin_file.h"
#include "machine/resume_program.h"
#include "nc/nc_program.h"
#include "sources/design_file.h"
#include "machine/ui/path_image.h"
#include "ui_common/cut_simulation_dialog.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"
#include "ui_common/navigator.h"
#include "workspace/workspace.h"

namespace hanko::ui {

namespace {
const QString kMount = QStringLiteral("印材取り付け");
const QString kBladeUp = QStringLiteral("刃UP");
const QString kSimulator = QStringLiteral("シミュレータ");
const QString kHold = QStringLiteral("一時停止");
const QString kResume = QStringLiteral("再開");

template <class T> T *named(QWidget *, const char *name, T *w) { return ui::named(w, name); }
// The progress line of a job that completed: all of it done, nothing remaining,
// however the estimate compared with the time it took (a resumed job is
// measured against the rest of the program only).
QString finishedProgress(QString text)
{
    static const QRegularExpression share(QStringLiteral("^[0-9]+%"));
    static const QRegularExpression remaining(QStringLiteral("残り時間：.*$"));
    text.replace(share, QStringLiteral("100%"));
    text.replace(remaining, QStringLiteral("残り時間：0分0秒"));
    return text;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    return named(parent, name, new QPushButton(text, parent));
}
QLineEdit *edit(QWidget *parent, const char *name, const QString &text, int width = 48)
{
    auto *e = named(parent, name, new QLineEdit(text, parent));
    e->setMaximumWidth(width);
    return e;
}
QWidget *panel(QWidget *parent, const char *name)
{
    return named(parent, name, new QWidget(parent));
}
} // namespace

MachineWindow::MachineWindow(Workspace &workspace, Navigator &navigator)
    : TaskWindow(workspace, navigator), session_(workspace.machine()), job_(session_.streamer())
{
    setupWindow(this, "FormTyokoku", QStringLiteral("彫刻(BlueTooth接続)"), 447, 480);
    updateTitle();
    bmp1 = QImage(400, 400, QImage::Format_ARGB32);
    bmp1.fill(0xFF000000);
    buildControls();

    connect(&session_, &MachineSession::log, this, &MachineWindow::log);
    connect(&session_, &MachineSession::connected, this, &MachineWindow::onConnected);
    connect(&session_, &MachineSession::connectFailed, this, &MachineWindow::onConnectFailed);
    connect(&session_, &MachineSession::linkClosed, this, &MachineWindow::onLinkClosed);
    Streamer &s = session_.streamer();
    connect(&job_, &EngraveJob::lineStarting, this, &MachineWindow::onLineStarting);
    connect(&job_, &EngraveJob::unreadableLine, this, [this](const QString &message) {
        lastProblem_ = message;
        badLine_ = true;
    });
    connect(&job_, &EngraveJob::finished, this, &MachineWindow::onStreamFinished);
    connect(&job_, &EngraveJob::notice, this, &MachineWindow::onProblem);
    connect(&job_, &EngraveJob::progressChanged, this, &MachineWindow::showJobText);
    connect(&s, &Streamer::statusReceived, this, &MachineWindow::onStatus);
    // A new program has its own time and nothing of the old one to resume.
    connect(&workspace_, &Workspace::programChanged, this, [this] {
        Edit41->clear();
        const QString shown = Label4->text();
        if (!session_.streamer().running() &&
            (shown.startsWith(QStringLiteral("彫刻時間：")) || shown.contains(QStringLiteral("%完了"))))
            Label4->clear();
        // The same program made again can still go on where it broke off.
        if (workspace_.program() != resumeProgram_)
            offerResume(-1);
        offerRecordedResume();
    });
    connect(&s, &Streamer::lineDone, this, &MachineWindow::onLineDone);
    connect(&s, &Streamer::traffic, this, &MachineWindow::traffic);
    connect(&s, &Streamer::problem, this, &MachineWindow::onProblem);
    connect(&detector_, &BluetoothDetector::log, this, [this](const QString &line) {
        log(line);
        // Why nothing was found is for the user, not only for the hidden log.
        if (!line.contains(QLatin1String(" : ")))
            detectorNote_ = line;
    });
    connect(&detector_, &BluetoothDetector::finished, this, &MachineWindow::devicesFound);

    // Creation: the origin as last saved, then the devices.
    if (QFile::exists(originPath()))
        recallOrigin();
    detectDevices();
    offerRecordedResume();
    updateControls();
}

void MachineWindow::offerRecordedResume()
{
    if (resumeAt_ >= 0 || session_.streamer().running())
        return;
    const QStringList program = workspace_.program();
    if (program.isEmpty())
        return;
    std::optional<JobRecord> r;
    try {
        r = loadJobRecord();
    } catch (const HankoError &) {
        return; // an unreadable record offers nothing; the next job writes a new one
    }
    if (!r || r->cutting < 1 || r->cutting > program.size() || r->digest != programDigest(program))
        return;
    resumeProgram_ = program;
    resumeFrame_ = r->frame;
    offerResume(r->cutting - 1);
}

MachineWindow::~MachineWindow()
{
    session_.disconnect(this);
    session_.streamer().disconnect(this);
    detector_.disconnect(this);
}

void MachineWindow::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(3);

    Panel1 = panel(this, "Panel1");
    Image1 = named(Panel1, "Image1", new PathImage(bmp1, Panel1));
    Panel2 = panel(this, "Panel2");
    auto *logs = new QVBoxLayout(Panel2);
    logs->setContentsMargins(0, 0, 0, 0);
    soshin_naiyo = named(Panel2, "soshin_naiyo", new QListWidget(Panel2));
    Memo1 = named(Panel2, "Memo1", new QListWidget(Panel2));
    Memo2 = named(Panel2, "Memo2", new QListWidget(Panel2));
    logs->addWidget(soshin_naiyo);
    logs->addWidget(Memo1);
    logs->addWidget(Memo2);
    Panel2->hide();
    root->addWidget(Panel1, 1);
    root->addWidget(Panel2, 1);
    // The logs have no place in the layout of their own: a double click swaps them with the path.
    connect(Image1, &PathImage::doubleClicked, this, [this] {
        Panel1->hide();
        Panel2->show();
    });
    for (QListWidget *l : {soshin_naiyo, Memo1, Memo2})
        connect(l, &QListWidget::itemDoubleClicked, this, [this] {
            Panel2->hide();
            Panel1->show();
        });

    Label4 = named(this, "Label4", new QLabel(this));
    Label4->setMinimumHeight(20);
    Label4->setWordWrap(true);
    root->addWidget(Label4);
    Label5 = named(this, "Label5", new QLabel(this));
    Label5->setMinimumHeight(18);
    root->addWidget(Label5);

    auto row = [&](const char *name) {
        QWidget *p = panel(this, name);
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        root->addWidget(p);
        return std::pair{p, h};
    };

    auto [p3, h3] = row("Panel3");
    Panel3 = p3;
    Button3 = button(Panel3, "Button3", QStringLiteral("デバイス検出"));
    ComboBox1 = named(Panel3, "ComboBox1", new QComboBox(Panel3));
    ComboBox1->setMinimumWidth(110);
    Button12 = button(Panel3, "Button12", QStringLiteral("通信開始"));
    Button14 = button(Panel3, "Button14", QStringLiteral("通信終了"));
    Button15 = button(Panel3, "Button15", QStringLiteral("USB通信"));
    h3->addWidget(Button3);
    h3->addWidget(ComboBox1, 1);
    h3->addWidget(Button12);
    h3->addWidget(Button14);
    h3->addStretch();
    h3->addWidget(Button15);

    auto [p4, h4] = row("Panel4");
    Panel4 = p4;
    Label1 = named(Panel4, "Label1", new QLabel(QStringLiteral("彫刻原点"), Panel4));
    Edit1 = edit(Panel4, "Edit1", QStringLiteral("20"));
    Edit2 = edit(Panel4, "Edit2", QStringLiteral("20"));
    Edit3 = edit(Panel4, "Edit3", QStringLiteral("1"));
    Button2 = button(Panel4, "Button2", QStringLiteral("保存"));
    Button9 = button(Panel4, "Button9", QStringLiteral("呼び出し"));
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Edit1, Edit2, Edit3, Button2, Button9})
        h4->addWidget(w);
    h4->addStretch();

    auto [p5, h5] = row("Panel5");
    Panel5 = p5;
    Button13 = button(Panel5, "Button13", QStringLiteral("機械原点"));
    Button4 = button(Panel5, "Button4", kMount);
    Label3 = named(Panel5, "Label3", new QLabel(QStringLiteral("表示サイズｍｍ"), Panel5));
    inzai_size = edit(Panel5, "inzai_size", QStringLiteral("18"));
    for (QWidget *w : std::initializer_list<QWidget *>{Button13, Button4, Label3, inzai_size})
        h5->addWidget(w);
    h5->addStretch();

    auto [p6, h6] = row("Panel6");
    Panel6 = p6;
    Button6 = button(Panel6, "Button6", QStringLiteral("彫刻"));
    Button8 = button(Panel6, "Button8", QStringLiteral("停止"));
    ButtonHold = button(Panel6, "ButtonHold", kHold);
    Label6 = named(Panel6, "Label6", new QLabel(QStringLiteral("送信方式"), Panel6));
    soshin_hoshiki = named(Panel6, "soshin_hoshiki", new QComboBox(Panel6));
    soshin_hoshiki->addItem(QStringLiteral("1行ずつ"), int(StreamMode::Line));
    soshin_hoshiki->addItem(QStringLiteral("高速"), int(StreamMode::Fast));
    soshin_hoshiki->setToolTip(QStringLiteral("1行ずつ: 応答を待って次の行を送ります\n高速: 機械の受信バッファを満たし続けます"));
    Label2 = named(Panel6, "Label2", new QLabel(QStringLiteral("彫刻角度"), Panel6));
    kakudo = edit(Panel6, "kakudo", QStringLiteral("0"));
    CheckBox1 = named(Panel6, "CheckBox1", new QCheckBox(QStringLiteral("左右反転"), Panel6));
    Edit41 = edit(Panel6, "Edit41", QString(), 120);
    Button11 = button(Panel6, "Button11", QStringLiteral("プレビュー"));
    for (QWidget *w : std::initializer_list<QWidget *>{Button6, Button8, ButtonHold, Label6, soshin_hoshiki, Label2,
                                                       kakudo, CheckBox1, Edit41})
        h6->addWidget(w);
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, kakudo, CheckBox1, Edit41})
        w->hide();
    h6->addStretch();
    h6->addWidget(Button11);
    ButtonSimulate = button(Panel6, "ButtonSimulate", QStringLiteral("切削シミュレーション"));
    h6->addWidget(ButtonSimulate);

    auto [p7, h7] = row("Panel7");
    Panel7 = p7;
    ButtonResume = button(Panel7, "ButtonResume", QStringLiteral("途中から再開"));
    resume_line = named(Panel7, "resume_line", new QSpinBox(Panel7));
    resume_line->setMinimum(1);
    resume_line->setSuffix(QStringLiteral(" 行目から"));
    h7->addWidget(new QLabel(QStringLiteral("中断した彫刻:"), Panel7));
    h7->addWidget(ButtonResume);
    h7->addWidget(resume_line);
    h7->addStretch();
    Panel7->hide();

    auto [p8, h8] = row("Panel8");
    Panel8 = p8;
    soshin_wait = edit(Panel8, "soshin_wait", QStringLiteral("10"));
    soshin_wait0 = edit(Panel8, "soshin_wait0", QString());
    Button7 = button(Panel8, "Button7", QStringLiteral("ウエイト時間計算"));
    soshin_gyobango = edit(Panel8, "soshin_gyobango", QStringLiteral("0"), 64);
    Button1 = button(Panel8, "Button1", QStringLiteral("送信"));
    Button5 = button(Panel8, "Button5", QStringLiteral("受信"));
    for (QWidget *w : std::initializer_list<QWidget *>{soshin_wait, soshin_wait0, Button7, soshin_gyobango, Button1, Button5})
        h8->addWidget(w);
    Panel8->hide();

    Button10 = button(this, "Button10", QStringLiteral("閉じる"));
    root->addWidget(Button10);

    connect(Button3, &QPushButton::clicked, this, &MachineWindow::detectDevices);
    connect(Button12, &QPushButton::clicked, this, &MachineWindow::connectMachine);
    connect(Button14, &QPushButton::clicked, this, &MachineWindow::disconnectMachine);
    connect(Button15, &QPushButton::clicked, this, &MachineWindow::toggleUsbMode);
    connect(Button2, &QPushButton::clicked, this, &MachineWindow::saveOrigin);
    connect(Button9, &QPushButton::clicked, this, &MachineWindow::recallOrigin);
    connect(Button13, &QPushButton::clicked, this, &MachineWindow::homeMachine);
    connect(Button4, &QPushButton::clicked, this, &MachineWindow::mountOrRaiseBlade);
    connect(Button6, &QPushButton::clicked, this, &MachineWindow::engrave);
    connect(Button8, &QPushButton::clicked, this, &MachineWindow::stopMachine);
    connect(ButtonHold, &QPushButton::clicked, this, &MachineWindow::holdOrResume);
    connect(ButtonResume, &QPushButton::clicked, this, &MachineWindow::resumeFromLine);
    connect(Button11, &QPushButton::clicked, this, &MachineWindow::previewProgram);
    connect(ButtonSimulate, &QPushButton::clicked, this, &MachineWindow::simulateProgram);
    connect(Button7, &QPushButton::clicked, this, &MachineWindow::checkLinePause);
    connect(Button1, &QPushButton::clicked, this, &MachineWindow::sendQueue);
    connect(Button5, &QPushButton::clicked, this, &MachineWindow::readOneReply);
    connect(Button10, &QPushButton::clicked, this, &MachineWindow::closeWindow);
}

// Closing by the title bar goes back to the editor, not the guide.
void MachineWindow::returnFromClose() { navigator_.showEditor(this); }

void MachineWindow::setViewDiameter(const QString &diameter) { inzai_size->setText(diameter); }

void MachineWindow::log(const QString &line)
{
    Memo1->addItem(line);
    Memo1->scrollToBottom();
}

void MachineWindow::traffic(const QString &line)
{
    Memo2->addItem(line);
    // A long job would otherwise keep every reply of every line.
    while (Memo2->count() > 5000)
        delete Memo2->takeItem(0);
    Memo2->scrollToBottom();
}

double MachineWindow::number(QLineEdit *e, double fallback) const
{
    bool ok = false;
    const double v = e->text().trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

PathView MachineWindow::view() const
{
    if (kakudo->text().isEmpty())
        kakudo->setText(QStringLiteral("0"));
    return PathView{number(inzai_size, 10), number(kakudo, 0)};
}

// ---- window events ----

void MachineWindow::fitImage()
{
    const int w = Panel1->width(), h = Panel1->height();
    if (w > h)
        Image1->setGeometry((w - h) / 2, 0, h, h);
    else
        Image1->setGeometry(0, (h - w) / 2, w, w);
}

void MachineWindow::FormResize()
{
    fitImage();
    // A new size starts a new, black view; the drawing is lost.
    const int side = qMax(1, Image1->height());
    bmp1 = QImage(side, side, QImage::Format_ARGB32);
    bmp1.fill(0xFF000000);
    Image1->update();
}

void MachineWindow::resizeEvent(QResizeEvent *e)
{
    TaskWindow::resizeEvent(e);
    // The layout places Panel1 after this event; size the view once it has.
    QMetaObject::invokeMethod(this, [this] { FormResize(); }, Qt::QueuedConnection);
}

void MachineWindow::showEvent(QShowEvent *e)
{
    TaskWindow::showEvent(e);
    // Coming back to the window never resumes an old queue.
    if (!session_.streamer().running())
        soshin_naiyo->clear();
    if (resumeAt_ >= 0 && !session_.streamer().running())
        Label4->setText(QStringLiteral("前回の彫刻は途中で中断されました。「途中から再開」で%1行目から続けられます")
                            .arg(resumeAt_ + 1));
}

bool MachineWindow::mayLeave()
{
    if (!session_.streamer().running() || !programJob_)
        return true;
    return ask(this, QStringLiteral("彫刻中です。機械を停止して閉じますか？"));
}

void MachineWindow::closeEvent(QCloseEvent *e)
{
    if (!mayLeave()) {
        e->ignore();
        return;
    }
    // A job must not keep running with no window left to stop it.
    leaving_ = true;
    if (session_.streamer().running())
        session_.streamer().stop();
    session_.disconnectLink();
    leaving_ = false;
    updateControls();
    TaskWindow::closeEvent(e);
}

void MachineWindow::updateTitle()
{
    setWindowTitle(usbMode_ ? QStringLiteral("彫刻(USB接続)") : QStringLiteral("彫刻(BlueTooth接続)"));
}

// ---- devices and connection ----

void MachineWindow::detectDevices()
{
    ComboBox1->clear();
    detectorNote_.clear();
    if (usbMode_) {
        listSerialPorts();
        return;
    }
    ComboBox1->addItem(kSimulator, QStringLiteral("sim:realtime"));
    if (!detector_.running()) {
        Label4->setText(QStringLiteral("Bluetooth機器を探しています…"));
        detector_.start();
    }
}

void MachineWindow::devicesFound(const QList<PairedDevice> &devices)
{
    if (usbMode_)
        return;
    for (const PairedDevice &d : devices) {
        ComboBox1->addItem(d.name.isEmpty() ? d.address : d.name, QStringLiteral("bt:") + d.address);
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    }
    QString text;
    if (devices.isEmpty()) {
        text = QStringLiteral("ペアリング済みのBluetooth機器がありません（シミュレータは使えます）");
        if (!detectorNote_.isEmpty())
            text = detectorNote_ + QStringLiteral("。") + text;
    } else {
        text = QStringLiteral("ペアリング済みのBluetooth機器: %1台").arg(devices.size());
    }
    log(text);
    if (!session_.busy())
        Label4->setText(text);
}

void MachineWindow::listSerialPorts()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    const int baud = configuredBaudRate(workspace_.settings());
    for (const QSerialPortInfo &p : ports) {
        const QString label = p.description().isEmpty() ? p.portName() : p.portName() + QStringLiteral(" (") + p.description() + QLatin1Char(')');
        ComboBox1->addItem(label, QStringLiteral("serial:%1@%2").arg(p.systemLocation()).arg(baud));
        ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
    }
    ComboBox1->addItem(kSimulator, QStringLiteral("sim:realtime"));
    if (!ports.isEmpty())
        ComboBox1->setCurrentIndex(ComboBox1->count() - 2);
    log(QStringLiteral("SerialPortsCount : %1 (%2bps)").arg(ports.size()).arg(baud));
    if (!session_.busy())
        Label4->setText(ports.isEmpty() ? QStringLiteral("USBシリアルポートが見つかりません（シミュレータは使えます）")
                                        : QStringLiteral("USBシリアルポート: %1個（%2bps）").arg(ports.size()).arg(baud));
}

void MachineWindow::toggleUsbMode()
{
    usbMode_ = !usbMode_;
    Button15->setText(usbMode_ ? QStringLiteral("BT通信") : QStringLiteral("USB通信"));
    updateTitle();
    detectDevices();
}

void MachineWindow::connectMachine()
{
    if (session_.busy()) {
        inform(this, QStringLiteral("通信中です。終わるまでお待ちください"));
        return;
    }
    Button4->setText(kMount);
    checkLinePause();
    const QString device = ComboBox1->currentData().toString();
    if (device.isEmpty()) {
        warn(this, QStringLiteral("接続する機器を選んでください（「デバイス検出」）"));
        return;
    }
    try {
        session_.connectTo(parseDevice(device));
        Label4->setText(QStringLiteral("接続中…"));
        Label5->clear();
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
    updateControls();
}

void MachineWindow::onConnected()
{
    Label4->setText(QStringLiteral("接続しました"));
    homeMachine();
    Memo1->scrollToBottom();
    updateControls();
}

void MachineWindow::onConnectFailed(const QString &message)
{
    Label4->setText(message);
    Label5->clear();
    updateControls();
    warn(this, QStringLiteral("接続できませんでした: ") + message);
}

void MachineWindow::onLinkClosed()
{
    updateControls();
    Image1->setTool(std::nullopt);
    Label5->clear();
    // During a stream the stream's own end reports it.
    if (!session_.streamer().running() && !leaving_) {
        Label4->setText(QStringLiteral("接続が切れました"));
        warn(this, QStringLiteral("機械との接続が切れました"));
    }
}

void MachineWindow::leave()
{
    leaving_ = true;
    if (session_.streamer().running())
        session_.streamer().stop();
    session_.disconnectLink();
    leaving_ = false;
    Image1->setTool(std::nullopt);
    Label5->clear();
    updateControls();
    navigator_.showEditor(this);
}

void MachineWindow::disconnectMachine()
{
    if (session_.streamer().running() && programJob_ &&
        !ask(this, QStringLiteral("彫刻中です。機械を停止して通信を終了しますか？")))
        return;
    // The window stays: the user may connect again, or to another machine.
    leaving_ = true;
    if (session_.streamer().running())
        session_.streamer().stop();
    session_.disconnectLink();
    leaving_ = false;
    Image1->setTool(std::nullopt);
    Label5->clear();
    Label4->setText(resumeAt_ >= 0 ? QStringLiteral("通信を終了しました（「途中から再開」で%1行目から続けられます）").arg(resumeAt_ + 1)
                                   : QStringLiteral("通信を終了しました"));
    updateControls();
}

void MachineWindow::closeWindow()
{
    if (mayLeave())
        leave();
}

// ---- origin ----

void MachineWindow::saveOrigin()
{
    try {
        hanko::saveOrigin({Edit1->text(), Edit2->text(), Edit3->text()});
    } catch (const HankoError &e) {
        fail(this, e.message());
    }
}

void MachineWindow::recallOrigin()
{
    try {
        if (const std::optional<Origin> o = loadOrigin()) {
            Edit1->setText(o->x);
            Edit2->setText(o->y);
            Edit3->setText(o->z);
        }
    } catch (const HankoError &e) {
        warn(this, e.message());
    }
}

// ---- streaming ----

void MachineWindow::checkLinePause()
{
    bool ok = false;
    const int ms = soshin_wait->text().trimmed().toInt(&ok);
    if (!ok || ms < 0 || ms > 60000) {
        warn(this, QStringLiteral("ウエイト時間はミリ秒の整数で入力してください（0〜60000）"));
        soshin_wait->setText(QStringLiteral("10"));
        soshin_wait0->setText(QStringLiteral("10"));
        return;
    }
    // The pause is a timer of that many milliseconds; nothing to calibrate beyond checking it.
    soshin_wait0->setText(QString::number(ms));
}

JobOptions MachineWindow::jobOptions() const
{
    JobOptions o;
    o.stream.mode = StreamMode(soshin_hoshiki->currentData().toInt());
    o.stream.pauseMs = soshin_wait0->text().toInt();
    o.stream.rxBufferBytes = workspace_.settings().value(setting::rxBufferBytes);
    o.mirror = CheckBox1->isChecked();
    o.controller = session_.controllerTiming().value_or(ControllerSettings{});
    return o;
}

bool MachineWindow::beginStream(const QStringList &lines, const QString &caption, JobOptions options, bool program)
{
    if (session_.busy()) {
        inform(this, QStringLiteral("送信中です。終わるか「停止」を押してからにしてください"));
        return false;
    }
    if (!session_.isOpen()) {
        warn(this, QStringLiteral("機械に接続されていません。「通信開始」で接続してください"));
        return false;
    }
    // A controller in alarm refuses G-code; only a system line ("$H", "$X") may lead.
    const QString first = (options.preamble.isEmpty() ? lines.value(0) : options.preamble.first()).trimmed();
    if (session_.alarmed() && !first.startsWith(QLatin1Char('$'))) {
        Label4->setText(alarmRefusalMessage());
        warn(this, alarmRefusalMessage());
        return false;
    }
    if (soshin_wait0->text().isEmpty())
        checkLinePause();
    options.stream.pauseMs = soshin_wait0->text().toInt();
    soshin_naiyo->clear();
    soshin_naiyo->addItems(lines);
    bmp1.fill(0xFFFFFFFF);
    lastProblem_.clear();
    badLine_ = false;
    streamCaption_ = caption;
    showProgress_ = caption.isEmpty();
    soshin_gyobango->setText(QStringLiteral("0"));
    bool started = false;
    try {
        // What was cut before the resumed line stays in the picture.
        if (options.startLine > 0)
            estimateProgram(lines.mid(0, options.startLine), &bmp1, view(), options.mirror);
        programJob_ = program;
        if (program) {
            options.record = true;
            options.programPath = dataDir() + QLatin1Char('/') + ncProgramFileName();
            options.frame = session_.frames().after(options.preamble);
            jobFrame_ = options.frame;
        }
        started = job_.start(lines, options);
    } catch (const HankoError &e) {
        // A line that cannot be read is refused before anything reaches the machine.
        programJob_ = false;
        Image1->update();
        fail(this, e.message());
        return false;
    }
    Image1->update();
    if (!started) {
        programJob_ = false;
        warn(this, QStringLiteral("送信を始められませんでした"));
        return false;
    }
    if (program)
        offerResume(-1);
    if (!caption.isEmpty())
        Label4->setText(caption);
    updateControls();
    return true;
}

void MachineWindow::showJobText()
{
    if (!job_.running())
        return;
    QString text = showProgress_ ? job_.progress() : streamCaption_;
    if (!lastProblem_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("　")) + lastProblem_;
    Label4->setText(text);
}

void MachineWindow::onLineStarting(int index, const LineInterpreter &in)
{
    soshin_naiyo->setCurrentRow(index);
    drawSegment(bmp1, in, view());
    Image1->update();
}

void MachineWindow::onStatus(const StatusReport &report)
{
    const StatusTracker &t = session_.streamer().status();
    Label5->setText(statusText(t));
    if (const std::optional<StatusReport::Axes> w = t.workPosition()) {
        // The drawing negates X read from the lines when mirrored; the tool follows it.
        const double x = CheckBox1->isChecked() ? -(*w)[0] : (*w)[0];
        Image1->setTool(pathPoint(x, (*w)[1], bmp1.height(), view()));
    }
    const bool held = report.state == MachineState::Hold || session_.streamer().holding();
    ButtonHold->setText(held ? kResume : kHold);
}

void MachineWindow::onLineDone(int, const QString &line)
{
    if (!job_.running())
        return;
    traffic(line);
    soshin_gyobango->setText(QString::number(soshin_gyobango->text().toInt() + 1));
}

void MachineWindow::onProblem(const QString &text)
{
    lastProblem_ = text;
    Label4->setText(Label4->text().isEmpty() ? text : Label4->text() + QStringLiteral("　") + text);
}

void MachineWindow::offerResume(int line)
{
    resumeAt_ = line;
    Panel7->setVisible(line >= 0);
    if (line >= 0) {
        resume_line->setMaximum(qMax(1, int(job_.program().size())));
        resume_line->setValue(line + 1);
    }
    updateControls();
}

void MachineWindow::onStreamFinished(const StreamResult &r)
{
    const bool badLine = badLine_;
    const bool program = programJob_;
    // "原点復帰中…" becomes "原点復帰が終わりました".
    QString doneText = streamCaption_;
    if (doneText.endsWith(QStringLiteral("中…")))
        doneText = doneText.chopped(2) + QStringLiteral("が終わりました");
    else if (!doneText.isEmpty())
        doneText = QStringLiteral("終わりました");
    badLine_ = false;
    programJob_ = false;
    streamCaption_.clear();
    soshin_gyobango->setText(QStringLiteral("0"));
    ButtonHold->setText(kHold);
    if (program) {
        resumeProgram_ = job_.program();
        resumeFrame_ = jobFrame_;
        offerResume(r.status == StreamResult::Completed ? -1 : job_.resumeLine());
    }
    updateControls();
    if (leaving_)
        return;
    const QString resumeHint = resumeAt_ >= 0 && program
                                   ? QStringLiteral("\n「途中から再開」で%1行目から続けられます").arg(resumeAt_ + 1)
                                   : QString();
    switch (r.status) {
    case StreamResult::Completed:
        if (r.errors > 0)
            warn(this, QStringLiteral("%1行でエラーが返りました（%2）").arg(r.errors).arg(lastProblem_));
        else if (!r.message.isEmpty())
            Label4->setText(Label4->text() + QStringLiteral("　") + r.message);
        else if (program)
            Label4->setText(finishedProgress(job_.progress()) + QStringLiteral("　彫刻が終わりました"));
        else
            Label4->setText(doneText);
        break;
    case StreamResult::Stopped:
        Label4->setText((lastProblem_.isEmpty() ? r.message : lastProblem_ + QStringLiteral("　") + r.message) +
                        (resumeAt_ >= 0 && program ? QStringLiteral("（「途中から再開」で%1行目から）").arg(resumeAt_ + 1)
                                                   : QString()));
        if (badLine)
            fail(this, lastProblem_);
        break;
    case StreamResult::Alarm:
    case StreamResult::LinkClosed:
    case StreamResult::Error:
    case StreamResult::Silent:
    case StreamResult::Reset:
    case StreamResult::NoReply:
        Label4->setText(r.message);
        fail(this, r.message + QStringLiteral("（%1/%2行送信済み）").arg(r.sent).arg(r.lines) + resumeHint);
        break;
    }
}

void MachineWindow::sendQueue()
{
    QStringList lines;
    for (int i = 0; i < soshin_naiyo->count(); ++i)
        lines << soshin_naiyo->item(i)->text();
    beginStream(lines, QString(), jobOptions(), false);
}

void MachineWindow::readOneReply()
{
    if (!session_.isOpen() || session_.busy())
        return;
    session_.streamer().readOne();
}

void MachineWindow::stopMachine()
{
    session_.streamer().stop();
    soshin_naiyo->clear();
    ButtonHold->setText(kHold);
}

void MachineWindow::holdOrResume()
{
    if (!session_.isOpen())
        return;
    Streamer &s = session_.streamer();
    const std::optional<StatusReport> &last = s.status().last();
    if (s.holding() || (last && last->state == MachineState::Hold)) {
        s.resume();
        ButtonHold->setText(kHold);
    } else {
        s.hold();
        ButtonHold->setText(kResume);
    }
}

std::optional<Origin> MachineWindow::originFields()
{
    const Origin o{Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed()};
    for (const QString *v : {&o.x, &o.y, &o.z})
        if (!validOriginValue(*v)) {
            warn(this, QStringLiteral("彫刻原点「%1」は数値ではありません").arg(*v));
            return std::nullopt;
        }
    return o;
}

void MachineWindow::homeMachine()
{
    if (beginStream({QStringLiteral("$H")}, QStringLiteral("原点復帰中…"), {}, false))
        Button4->setText(kMount);
}

void MachineWindow::mountOrRaiseBlade()
{
    if (Button4->text() == kMount) {
        const std::optional<Origin> o = originFields();
        if (!o)
            return;
        if (beginStream(mountingProgram(*o), QStringLiteral("印材取り付け中…"), {}, false))
            Button4->setText(kBladeUp);
    } else if (beginStream({QStringLiteral("G0 Z0.5")}, QStringLiteral("刃UP中…"), {}, false)) {
        Button4->setText(kMount);
    }
}

void MachineWindow::engrave()
{
    const QStringList program = workspace_.program();
    if (program.isEmpty()) {
        warn(this, QStringLiteral("NCコードがありません。編集画面の「コード作成」で作ってください"));
        return;
    }
    if (session_.busy() || !session_.isOpen()) {
        beginStream(program, QString(), jobOptions(), true); // says why not
        return;
    }
    if (session_.alarmed()) {
        // Not one line: the controller would refuse them all, and the resume point stays.
        Label4->setText(alarmRefusalMessage());
        warn(this, alarmRefusalMessage());
        return;
    }
    Button4->setText(kMount);
    bmp1 = QImage(450, 450, QImage::Format_ARGB32);
    bmp1.fill(0xFF000000);
    Panel2->hide();
    Panel1->show();
    beginStream(program, QString(), jobOptions(), true);
}

void MachineWindow::resumeFromLine()
{
    if (resumeAt_ < 0)
        return;
    const QStringList program = resumeProgram_;
    if (program != workspace_.program()) {
        warn(this, QStringLiteral("NCコードが作り直されたため、中断した彫刻は再開できません"));
        offerResume(-1);
        return;
    }
    if (session_.busy() || !session_.isOpen()) {
        beginStream(program, QString(), jobOptions(), true); // says why not
        return;
    }
    // The frame the job ran in, made again; a guess could cut elsewhere.
    std::optional<Origin> mount;
    if (resumeFrame_) {
        mount = resumeFrame_->mounted;
    } else {
        const std::optional<Origin> o = originFields();
        if (!o)
            return;
        if (!ask(this, QStringLiteral("中断した彫刻がどの座標で彫っていたか（印材取り付けをしたかどうか）分かりません。\n"
                                      "彫刻原点 X%1 Y%2 Z%3 に印材を取り付けた座標で再開しますか？")
                           .arg(o->x, o->y, o->z)))
            return;
        mount = o;
    }
    JobOptions options = jobOptions();
    options.startLine = resume_line->value() - 1;
    try {
        // Homing first: after a reset the controller's position and origin are gone.
        options.preamble = resumePreamble(program, options.startLine, mount, true);
    } catch (const HankoError &e) {
        fail(this, e.message());
        return;
    }
    Button4->setText(kMount);
    Panel2->hide();
    Panel1->show();
    beginStream(program, QString(), options, true);
}

void MachineWindow::previewProgram()
{
    if (session_.streamer().running()) {
        inform(this, QStringLiteral("送信中です。終わるか「停止」を押してからにしてください"));
        return;
    }
    Panel2->hide();
    Panel1->show();
    const QStringList program = workspace_.program();
    soshin_naiyo->clear();
    soshin_naiyo->addItems(program);
    bmp1.fill(0xFFFFFFFF);
    soshin_gyobango->setText(QStringLiteral("0"));
    double total = 0;
    try {
        total = estimateProgram(program, &bmp1, view(), CheckBox1->isChecked(), session_.acceleration().value_or(500));
        // With the controller's settings known, its own planning times the program.
        if (const std::optional<ControllerSettings> timing = session_.controllerTiming())
            total = plannedTotal(program, *timing);
    } catch (const HankoError &e) {
        Image1->update();
        fail(this, e.message());
        return;
    }
    Image1->update();
    Edit41->setText(totalText(total));
    Label4->setText(estimateText(total));
}

void MachineWindow::simulateProgram()
{
    if (!simulation_)
        simulation_ = new CutSimulationDialog(this);
    simulation_->simulate(workspace_.document(), workspace_.programSettings(), workspace_.program());
}

void MachineWindow::updateControls()
{
    const bool streaming = session_.streamer().running();
    const bool busy = session_.busy();
    const bool open = session_.isOpen();
    for (QPushButton *b : {Button6, Button13, Button4, Button1, ButtonResume})
        b->setEnabled(open && !busy);
    Button5->setEnabled(open && !busy);
    const bool connecting = session_.connecting();
    ButtonHold->setEnabled(open && streaming);
    Button11->setEnabled(!busy);
    // Connect while there is no link, end it while there is one (or one is being made).
    Button12->setEnabled(!open && !connecting);
    Button14->setEnabled(open || connecting);
    Button3->setEnabled(!busy);
    Button15->setEnabled(!busy);
    ComboBox1->setEnabled(!busy);
    soshin_hoshiki->setEnabled(!streaming);
    Button8->setEnabled(true); // stop always sends the reset, even when nothing streams
}

} // namespace hanko::ui
