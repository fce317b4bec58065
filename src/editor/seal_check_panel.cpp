/*
 * Shows the result of a seal check as a list with a summary line, an advice line and buttons.
 * showResult() stores the result and rebuilds the list from it, row i standing for finding i, and
 * chosen() relies on that match to turn the current row back into a finding. Choosing a row
 * updates the advice and emits findingChosen; the buttons just pass on requests, so running the
 * check or closing the panel is left to whoever is connected.
 */
#include "editor/seal_check_panel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace hanko::ui {

SealCheckPanel::SealCheckPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelSealCheck"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    SealCheckSummary = new QLabel(this);
    SealCheckSummary->setObjectName(QStringLiteral("SealCheckSummary"));
    SealCheckSummary->setWordWrap(true);
    column->addWidget(SealCheckSummary);
    SealCheckList = new QListWidget(this);
    SealCheckList->setObjectName(QStringLiteral("SealCheckList"));
    SealCheckList->setWordWrap(true);
    column->addWidget(SealCheckList, 1);
    SealCheckAdvice = new QLabel(this);
    SealCheckAdvice->setObjectName(QStringLiteral("SealCheckAdvice"));
    SealCheckAdvice->setWordWrap(true);
    column->addWidget(SealCheckAdvice);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    SealCheckCompensate = button("SealCheckCompensate", QStringLiteral("工具径補正を入れる"));
    SealCheckAgain = button("SealCheckAgain", QStringLiteral("もう一度チェック"));
    SealCheckClose = button("SealCheckClose", QStringLiteral("閉じる"));
    column->addLayout(buttons);

    // Also runs when the current row is lost: chosen() is then empty, the advice is cleared, and
    // listeners get an empty finding.
    connect(SealCheckList, &QListWidget::currentRowChanged, this, [this] {
        const auto f = chosen();
        SealCheckAdvice->setText(f ? f->advice + QStringLiteral("。") : QString());
        emit findingChosen(f);
    });
    connect(SealCheckCompensate, &QPushButton::clicked, this, &SealCheckPanel::compensationRequested);
    connect(SealCheckAgain, &QPushButton::clicked, this, &SealCheckPanel::checkRequested);
    connect(SealCheckClose, &QPushButton::clicked, this, &SealCheckPanel::closeRequested);
}

void SealCheckPanel::showResult(const SealCheckResult &result)
{
    result_ = result;
    // Clearing a list with a current row would signal a row change and announce a choice in the
    // middle of the rebuild. The blocker silences the list alone, so the panel's own signal at the
    // end still goes out.
    const QSignalBlocker quiet(SealCheckList);
    SealCheckList->clear();
    for (const SealFinding &f : result.findings) {
        const QString mark = f.severity == FindingSeverity::Serious ? QStringLiteral("● ")
                             : f.severity == FindingSeverity::Warning ? QStringLiteral("▲ ")
                                                                      : QStringLiteral("・ ");
        SealCheckList->addItem(mark + findingKindLabel(f.kind) + QStringLiteral("：") + f.sentence);
    }
    const int n = result.count();
    SealCheckSummary->setText(n == 0 ? QStringLiteral("指摘はありません。")
                                     : QStringLiteral("%1 件の指摘があります。選ぶと図案の上に示します。").arg(n));
    // Until a row is chosen, the advice line tells what compensation would gain, with the area to
    // two decimals: 0.456 is shown as 0.46.
    SealCheckAdvice->setText(result.compensationSaves
                                 ? QStringLiteral("「工具径補正」を入れると、工具に削られる線が残ります（彫り残る間は %1 mm²）。")
                                       .arg(QString::number(result.compensatedLeftStandingMm2, 'f', 2))
                                 : QString());
    SealCheckCompensate->setVisible(result.compensationSaves);
    // Sent once after the rebuild, so that listeners drop a finding of the previous result.
    emit findingChosen(std::nullopt);
}

// Returns a copy, which stays valid when the next result replaces the stored one. With no current
// row, currentRow() is -1 and the result is empty.
std::optional<SealFinding> SealCheckPanel::chosen() const
{
    const int row = SealCheckList->currentRow();
    if (row < 0 || row >= static_cast<int>(result_.findings.size()))
        return std::nullopt;
    return result_.findings[static_cast<size_t>(row)];
}

} // namespace hanko::ui
