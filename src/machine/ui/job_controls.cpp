#include "machine/ui/job_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

namespace {
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    return named(new QPushButton(text, parent), name);
}
QLineEdit *edit(QWidget *parent, const char *name, const QString &text, int width = 48)
{
    auto *e = named(new QLineEdit(text, parent), name);
    e->setMaximumWidth(width);
    return e;
}
QLabel *label(QWidget *parent, const char *name, const QString &text) { return named(new QLabel(text, parent), name); }
} // namespace

JobControls::JobControls(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("jobControls"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(3);
    auto row = [&](const char *name) {
        QWidget *p = named(new QWidget(this), name);
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        root->addWidget(p);
        return p;
    };
    auto fill = [](QWidget *p, std::initializer_list<QWidget *> widgets) {
        auto *h = static_cast<QHBoxLayout *>(p->layout());
        for (QWidget *w : widgets)
            h->addWidget(w);
        return h;
    };

    Panel5 = row("Panel5");
    Button13 = button(Panel5, "Button13", QStringLiteral("機械原点"));
    Button4 = button(Panel5, "Button4", QString());
    showBladeStep(BladeStep::Mount);
    Label3 = label(Panel5, "Label3", QStringLiteral("表示サイズｍｍ"));
    inzai_size = edit(Panel5, "inzai_size", QStringLiteral("18"));
    fill(Panel5, {Button13, Button4, Label3, inzai_size})->addStretch();

    Panel6 = row("Panel6");
    Button6 = button(Panel6, "Button6", QStringLiteral("彫刻"));
    Button8 = button(Panel6, "Button8", QStringLiteral("停止"));
    ButtonHold = button(Panel6, "ButtonHold", QString());
    showHeld(false);
    Label6 = label(Panel6, "Label6", QStringLiteral("送信方式"));
    soshin_hoshiki = named(new QComboBox(Panel6), "soshin_hoshiki");
    soshin_hoshiki->addItem(QStringLiteral("1行ずつ"), int(StreamMode::Line));
    soshin_hoshiki->addItem(QStringLiteral("高速"), int(StreamMode::Fast));
    soshin_hoshiki->setToolTip(QStringLiteral("1行ずつ: 応答を待って次の行を送ります\n高速: 機械の受信バッファを満たし続けます"));
    Label2 = label(Panel6, "Label2", QStringLiteral("彫刻角度"));
    kakudo = edit(Panel6, "kakudo", QStringLiteral("0"));
    CheckBox1 = named(new QCheckBox(QStringLiteral("左右反転"), Panel6), "CheckBox1");
    Edit41 = edit(Panel6, "Edit41", QString(), 120);
    Button11 = button(Panel6, "Button11", QStringLiteral("プレビュー"));
    ButtonSimulate = button(Panel6, "ButtonSimulate", QStringLiteral("切削シミュレーション"));
    QHBoxLayout *h6 = fill(Panel6, {Button6, Button8, ButtonHold, Label6, soshin_hoshiki, Label2, kakudo, CheckBox1, Edit41});
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, kakudo, CheckBox1, Edit41})
        w->hide();
    h6->addStretch();
    h6->addWidget(Button11);
    h6->addWidget(ButtonSimulate);

    Panel7 = row("Panel7");
    ButtonResume = button(Panel7, "ButtonResume", QStringLiteral("途中から再開"));
    resume_line = named(new QSpinBox(Panel7), "resume_line");
    resume_line->setMinimum(1);
    resume_line->setSuffix(QStringLiteral(" 行目から"));
    fill(Panel7, {new QLabel(QStringLiteral("中断した彫刻:"), Panel7), ButtonResume, resume_line})->addStretch();
    Panel7->hide();

    Panel8 = row("Panel8");
    soshin_wait = edit(Panel8, "soshin_wait", QStringLiteral("10"));
    soshin_wait0 = edit(Panel8, "soshin_wait0", QString());
    Button7 = button(Panel8, "Button7", QStringLiteral("ウエイト時間計算"));
    soshin_gyobango = edit(Panel8, "soshin_gyobango", QStringLiteral("0"), 64);
    Button1 = button(Panel8, "Button1", QStringLiteral("送信"));
    Button5 = button(Panel8, "Button5", QStringLiteral("受信"));
    fill(Panel8, {soshin_wait, soshin_wait0, Button7, soshin_gyobango, Button1, Button5});
    Panel8->hide();

    connect(Button13, &QPushButton::clicked, this, &JobControls::homeClicked);
    connect(Button4, &QPushButton::clicked, this, &JobControls::bladeClicked);
    connect(Button6, &QPushButton::clicked, this, &JobControls::engraveClicked);
    connect(Button8, &QPushButton::clicked, this, &JobControls::stopClicked);
    connect(ButtonHold, &QPushButton::clicked, this, &JobControls::holdClicked);
    connect(ButtonResume, &QPushButton::clicked, this, &JobControls::resumeClicked);
    connect(Button11, &QPushButton::clicked, this, &JobControls::previewClicked);
    connect(ButtonSimulate, &QPushButton::clicked, this, &JobControls::simulateClicked);
    connect(Button7, &QPushButton::clicked, this, &JobControls::checkLinePause);
    connect(Button1, &QPushButton::clicked, this, &JobControls::sendClicked);
    connect(Button5, &QPushButton::clicked, this, &JobControls::receiveClicked);
}

void JobControls::setViewDiameter(const QString &diameter) { inzai_size->setText(diameter); }

PathView JobControls::view() const
{
    if (kakudo->text().isEmpty())
        kakudo->setText(QStringLiteral("0"));
    auto number = [](const QLineEdit *e, double fallback) {
        bool ok = false;
        const double v = e->text().trimmed().toDouble(&ok);
        return ok ? v : fallback;
    };
    return PathView{number(inzai_size, 10), number(kakudo, 0)};
}

bool JobControls::mirrored() const { return CheckBox1->isChecked(); }

StreamMode JobControls::mode() const { return StreamMode(soshin_hoshiki->currentData().toInt()); }

void JobControls::checkLinePause()
{
    bool ok = false;
    const int ms = soshin_wait->text().trimmed().toInt(&ok);
    if (!ok || ms < 0 || ms > 60000) {
        warn(window(), QStringLiteral("ウエイト時間はミリ秒の整数で入力してください（0〜60000）"));
        soshin_wait->setText(QStringLiteral("10"));
        pauseMs_ = 10;
    } else {
        // The pause is a timer of that many milliseconds; nothing to calibrate beyond checking it.
        pauseMs_ = ms;
    }
    soshin_wait0->setText(QString::number(*pauseMs_));
}

int JobControls::linePauseMs()
{
    if (!pauseMs_)
        checkLinePause();
    return *pauseMs_;
}

void JobControls::showBladeStep(BladeStep next)
{
    Button4->setText(next == BladeStep::Mount ? QStringLiteral("印材取り付け") : QStringLiteral("刃UP"));
}

void JobControls::showHeld(bool held) { ButtonHold->setText(held ? QStringLiteral("再開") : QStringLiteral("一時停止")); }

void JobControls::showEstimate(const QString &total) { Edit41->setText(total); }

void JobControls::showLinesDone(int lines) { soshin_gyobango->setText(QString::number(lines)); }

void JobControls::offerResume(int line, int lines)
{
    Panel7->setVisible(line >= 0);
    if (line >= 0) {
        resume_line->setMaximum(qMax(1, lines));
        resume_line->setValue(line + 1);
    }
}

int JobControls::chosenResumeLine() const { return resume_line->value() - 1; }

void JobControls::showEnabled(const EnabledControls &c)
{
    Button13->setEnabled(c.home);
    Button4->setEnabled(c.blade);
    Button6->setEnabled(c.engrave);
    Button8->setEnabled(c.stop);
    ButtonHold->setEnabled(c.hold);
    ButtonResume->setEnabled(c.resume);
    resume_line->setEnabled(c.resume);
    Button11->setEnabled(c.preview);
    soshin_hoshiki->setEnabled(c.streamMode);
    Button1->setEnabled(c.send);
    Button5->setEnabled(c.receive);
}

} // namespace hanko::ui
