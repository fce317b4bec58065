/*
 * Builds the stacked rows of buttons and fields for a machining job and turns what is typed there
 * into checked values. Most buttons only emit a signal for the owner to act on; the line pause is
 * checked here and kept in pauseMs_. In the other direction the show methods and offerResume put
 * the owner's state into captions, counters and enabled flags. Some controls are hidden, yet their
 * contents still feed the getters, so their starting texts matter.
 */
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
// The width is a maximum, so a narrow window can still shrink the field.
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
    // Rows stack in the order of these calls, and each gets a QHBoxLayout, which fill relies on.
    auto row = [&](const char *name) {
        QWidget *p = named(new QWidget(this), name);
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        root->addWidget(p);
        return p;
    };
    // Adds the widgets from left to right and returns the layout, so that the caller can append a
    // stretch. The cast holds only for widgets made by row.
    auto fill = [](QWidget *p, std::initializer_list<QWidget *> widgets) {
        auto *h = static_cast<QHBoxLayout *>(p->layout());
        for (QWidget *w : widgets)
            h->addWidget(w);
        return h;
    };

    setupRow_ = row("Panel5");
    homeButton_ = button(setupRow_, "Button13", QStringLiteral("機械原点"));
    bladeButton_ = button(setupRow_, "Button4", QString());
    // The button is made without a caption; setting it through the same method as later changes
    // keeps the wording in one place.
    showBladeStep(BladeStep::Mount);
    viewSizeLabel_ = label(setupRow_, "Label3", QStringLiteral("表示サイズｍｍ"));
    viewSizeEdit_ = edit(setupRow_, "inzai_size", QStringLiteral("18"));
    fill(setupRow_, {homeButton_, bladeButton_, viewSizeLabel_, viewSizeEdit_})->addStretch();

    engraveRow_ = row("Panel6");
    engraveButton_ = button(engraveRow_, "Button6", QStringLiteral("彫刻"));
    stopButton_ = button(engraveRow_, "Button8", QStringLiteral("停止"));
    holdButton_ = button(engraveRow_, "ButtonHold", QString());
    showHeld(false);
    streamModeLabel_ = label(engraveRow_, "Label6", QStringLiteral("送信方式"));
    streamModeCombo_ = named(new QComboBox(engraveRow_), "soshin_hoshiki");
    // The enum value travels as item data and mode() reads it back from there, so captions and
    // their order can change without touching the stream mode.
    streamModeCombo_->addItem(QStringLiteral("1行ずつ"), int(StreamMode::Line));
    streamModeCombo_->addItem(QStringLiteral("高速"), int(StreamMode::Fast));
    streamModeCombo_->setToolTip(QStringLiteral("1行ずつ: 応答を待って次の行を送ります\n高速: 機械の受信バッファを満たし続けます"));
    angleLabel_ = label(engraveRow_, "Label2", QStringLiteral("彫刻角度"));
    angleEdit_ = edit(engraveRow_, "kakudo", QStringLiteral("0"));
    mirrorCheck_ = named(new QCheckBox(QStringLiteral("左右反転"), engraveRow_), "CheckBox1");
    estimateEdit_ = edit(engraveRow_, "Edit41", QString(), 120);
    previewButton_ = button(engraveRow_, "Button11", QStringLiteral("プレビュー"));
    simulateButton_ = button(engraveRow_, "ButtonSimulate", QStringLiteral("切削シミュレーション"));
    // The layout is kept because the preview and simulation buttons go in after the stretch, which
    // pushes them to the right end.
    QHBoxLayout *engraveLayout = fill(engraveRow_, {engraveButton_, stopButton_, holdButton_, streamModeLabel_,
                                                    streamModeCombo_, angleLabel_, angleEdit_, mirrorCheck_, estimateEdit_});
    // Hidden but still read: view() takes the angle from here and mirrored() the check box, so
    // they stand at 0 and unticked unless something sets them.
    for (QWidget *w : std::initializer_list<QWidget *>{angleLabel_, angleEdit_, mirrorCheck_, estimateEdit_})
        w->hide();
    engraveLayout->addStretch();
    engraveLayout->addWidget(previewButton_);
    engraveLayout->addWidget(simulateButton_);

    resumeRow_ = row("Panel7");
    resumeButton_ = button(resumeRow_, "ButtonResume", QStringLiteral("途中から再開"));
    resumeLineSpin_ = named(new QSpinBox(resumeRow_), "resume_line");
    // The user counts lines from 1, the program from 0; offerResume and chosenResumeLine convert
    // between the two.
    resumeLineSpin_->setMinimum(1);
    resumeLineSpin_->setSuffix(QStringLiteral(" 行目から"));
    fill(resumeRow_, {new QLabel(QStringLiteral("中断した彫刻:"), resumeRow_), resumeButton_, resumeLineSpin_})->addStretch();
    resumeRow_->hide();

    sendListRow_ = row("Panel8");
    linePauseEdit_ = edit(sendListRow_, "soshin_wait", QStringLiteral("10"));
    checkedPauseEdit_ = edit(sendListRow_, "soshin_wait0", QString());
    checkPauseButton_ = button(sendListRow_, "Button7", QStringLiteral("ウエイト時間計算"));
    linesDoneEdit_ = edit(sendListRow_, "soshin_gyobango", QStringLiteral("0"), 64);
    sendButton_ = button(sendListRow_, "Button1", QStringLiteral("送信"));
    receiveButton_ = button(sendListRow_, "Button5", QStringLiteral("受信"));
    fill(sendListRow_,
         {linePauseEdit_, checkedPauseEdit_, checkPauseButton_, linesDoneEdit_, sendButton_, receiveButton_});
    // Hiding the row does not switch off its fields: linePauseMs still reads the pause from it, 10
    // unless changed.
    sendListRow_->hide();

    connect(homeButton_, &QPushButton::clicked, this, &JobControls::homeClicked);
    connect(bladeButton_, &QPushButton::clicked, this, &JobControls::bladeClicked);
    connect(engraveButton_, &QPushButton::clicked, this, &JobControls::engraveClicked);
    connect(stopButton_, &QPushButton::clicked, this, &JobControls::stopClicked);
    connect(holdButton_, &QPushButton::clicked, this, &JobControls::holdClicked);
    connect(resumeButton_, &QPushButton::clicked, this, &JobControls::resumeClicked);
    connect(previewButton_, &QPushButton::clicked, this, &JobControls::previewClicked);
    connect(simulateButton_, &QPushButton::clicked, this, &JobControls::simulateClicked);
    // The one button handled inside the class; the others pass their click on as a signal.
    connect(checkPauseButton_, &QPushButton::clicked, this, &JobControls::checkLinePause);
    connect(sendButton_, &QPushButton::clicked, this, &JobControls::sendClicked);
    connect(receiveButton_, &QPushButton::clicked, this, &JobControls::receiveClicked);
}

void JobControls::setViewDiameter(const QString &diameter) { viewSizeEdit_->setText(diameter); }

// Although const, this may write to the angle field: an emptied one is put back to 0, so that the
// field shows the angle in use.
PathView JobControls::view() const
{
    if (angleEdit_->text().isEmpty())
        angleEdit_->setText(QStringLiteral("0"));
    // Text that is no number gives the fallback instead of a message. The conversion takes a point
    // as decimal sign whatever the locale: "18.5" reads as 18.5, while "18,5" falls back to 10 for
    // the size.
    auto number = [](const QLineEdit *e, double fallback) {
        bool ok = false;
        const double v = e->text().trimmed().toDouble(&ok);
        return ok ? v : fallback;
    };
    return PathView{number(viewSizeEdit_, 10), number(angleEdit_, 0)};
}

bool JobControls::mirrored() const { return mirrorCheck_->isChecked(); }

StreamMode JobControls::mode() const { return StreamMode(streamModeCombo_->currentData().toInt()); }

void JobControls::checkLinePause()
{
    bool ok = false;
    const int ms = linePauseEdit_->text().trimmed().toInt(&ok);
    // Takes whole milliseconds with both ends allowed: 0 and 60000 pass, while "1.5", an empty
    // field and 60001 are reset to 10.
    if (!ok || ms < 0 || ms > 60000) {
        warn(window(), QStringLiteral("ウエイト時間はミリ秒の整数で入力してください（0〜60000）"));
        linePauseEdit_->setText(QStringLiteral("10"));
        pauseMs_ = 10;
    } else {
        // The pause is a timer of that many milliseconds; nothing to calibrate beyond checking it.
        pauseMs_ = ms;
    }
    // Both branches have set pauseMs_, so it can be read here; the second field shows the value in
    // force.
    checkedPauseEdit_->setText(QString::number(*pauseMs_));
}

// The first call checks the field, later ones return the stored value. A newly typed pause
// therefore counts once checkLinePause has run again.
int JobControls::linePauseMs()
{
    if (!pauseMs_)
        checkLinePause();
    return *pauseMs_;
}

// The caption names what the next press will do, not what was done last.
void JobControls::showBladeStep(BladeStep next)
{
    bladeButton_->setText(next == BladeStep::Mount ? QStringLiteral("印材取り付け") : QStringLiteral("刃UP"));
}

void JobControls::showHeld(bool held) { holdButton_->setText(held ? QStringLiteral("再開") : QStringLiteral("一時停止")); }

void JobControls::showEstimate(const QString &total) { estimateEdit_->setText(total); }

void JobControls::showLinesDone(int lines) { linesDoneEdit_->setText(QString::number(lines)); }

// Any negative line hides the row and leaves the spin box as it was.
void JobControls::offerResume(int line, int lines)
{
    resumeRow_->setVisible(line >= 0);
    if (line >= 0) {
        resumeLineSpin_->setMaximum(qMax(1, lines));
        resumeLineSpin_->setValue(line + 1);
    }
}

// Undoes the + 1 of offerResume: 150 in the box means index 149. The user may have picked another
// line than the one offered.
int JobControls::chosenResumeLine() const { return resumeLineSpin_->value() - 1; }

// The resume button and its line share one flag; whether their row is seen at all is up to
// offerResume.
void JobControls::showEnabled(const EnabledControls &c)
{
    homeButton_->setEnabled(c.home);
    bladeButton_->setEnabled(c.blade);
    engraveButton_->setEnabled(c.engrave);
    stopButton_->setEnabled(c.stop);
    holdButton_->setEnabled(c.hold);
    resumeButton_->setEnabled(c.resume);
    resumeLineSpin_->setEnabled(c.resume);
    previewButton_->setEnabled(c.preview);
    streamModeCombo_->setEnabled(c.streamMode);
    sendButton_->setEnabled(c.send);
    receiveButton_->setEnabled(c.receive);
}

} // namespace hanko::ui
