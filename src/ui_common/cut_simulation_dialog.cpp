/*
 * Shows the outcome of a background cutting simulation as three pictures side by side, with the
 * figures below them. Starting a run empties the dialog and brings it to the front; the job later
 * reports through one of two signals, which fill in either the pictures and figures or an error
 * message. Both endings emit shown(), so a listener need not tell them apart to know that the run
 * is over.
 */
#include "ui_common/cut_simulation_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "machine/cut_simulation_job.h"

namespace hanko::ui {

namespace {

// Side in pixels of the square picture labels, the limit for the scaled pictures and the width at
// which captions wrap.
constexpr int kPictureSide = 320;

QLabel *picture(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedSize(kPictureSide, kPictureSide);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// Scaling keeps the proportions, so the longer side becomes 320: a 640 x 320 image is shown as 320
// x 160, centred by the label's alignment. Smaller images are enlarged.
void showPicture(QLabel *label, const QImage &image)
{
    label->setPixmap(QPixmap::fromImage(
        image.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace

CutSimulationDialog::CutSimulationDialog(QWidget *parent) : QDialog(parent), job_(new CutSimulationJob(this))
{
    setObjectName(QStringLiteral("CutSimulationDialog"));
    setWindowTitle(QStringLiteral("切削シミュレーション"));
    auto *grid = new QGridLayout(this);
    const char *captions[] = {"削った面", "予測される印影", "図案との違い（青: 削りすぎ　緑: 削り残し）"};
    relief_ = picture(this, "reliefPicture");
    predicted_ = picture(this, "predictedPicture");
    difference_ = picture(this, "differencePicture");
    // Same order as captions: the index picks the grid column for both, so a picture and its
    // caption must move together.
    QLabel *pictures[] = {relief_, predicted_, difference_};
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(QString::fromUtf8(captions[i]), this);
        caption->setWordWrap(true);
        caption->setMaximumWidth(kPictureSide);
        grid->addWidget(caption, 0, i);
        grid->addWidget(pictures[i], 1, i);
    }
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("simulationFigures"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(status_, 2, 0, 1, 3);
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("closeSimulation"));
    // Closing only hides the dialog; the job is not told to stop, and its result still fills the
    // labels.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(close, 3, 2, Qt::AlignRight);
    connect(job_, &CutSimulationJob::finished, this, &CutSimulationDialog::showResult);
    connect(job_, &CutSimulationJob::failed, this, &CutSimulationDialog::showFailure);
}

CutSimulationDialog::~CutSimulationDialog() = default;

bool CutSimulationDialog::running() const { return job_->running(); }

bool CutSimulationDialog::simulate(const SealDocument &doc, const NcSettings &s, std::optional<QStringList> program)
{
    // When the job refuses to start, the method returns before anything is cleared, so what the
    // dialog shows stays as it was.
    if (!job_->start(doc.design, s, std::move(program)))
        return false;
    // Old pictures and figures go before the new run ends, so they can't be taken for its result.
    figures_.clear();
    for (QLabel *l : {relief_, predicted_, difference_})
        l->clear();
    status_->setText(QStringLiteral("計算中…"));
    show();
    raise();
    activateWindow();
    return true;
}

void CutSimulationDialog::showResult(const std::shared_ptr<const CutSimulationResult> &result)
{
    showPicture(relief_, result->relief);
    showPicture(predicted_, result->predicted);
    showPicture(difference_, result->difference);
    figures_ = reportLines(result->simulation.report);
    status_->setText(figures_.join(QLatin1Char('\n')));
    emit shown();
}

// Only the status line changes: simulate() has already emptied the pictures and figures_, so
// figures() stays empty after a failure.
void CutSimulationDialog::showFailure(const QString &message)
{
    status_->setText(message);
    emit shown();
}

} // namespace hanko::ui
