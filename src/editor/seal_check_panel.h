#pragma once
#include <QWidget>
#include <optional>

#include "machine/seal_check.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace hanko::ui {

// "印影チェック": the findings of the last check, one a row; choosing one
// shows it on the canvas and what to do about it.
class SealCheckPanel : public QWidget {
    Q_OBJECT
    QLabel *SealCheckSummary = nullptr;
    QListWidget *SealCheckList = nullptr;
    QLabel *SealCheckAdvice = nullptr;
    QPushButton *SealCheckCompensate = nullptr; // "工具径補正を入れる"
    QPushButton *SealCheckAgain = nullptr;      // "もう一度チェック"
    QPushButton *SealCheckClose = nullptr;      // "閉じる"

public:
    explicit SealCheckPanel(QWidget *parent = nullptr);

    void showResult(const SealCheckResult &result);
    const SealCheckResult &result() const { return result_; }
    // The finding chosen in the list, if any.
    std::optional<SealFinding> chosen() const;

signals:
    void findingChosen(std::optional<hanko::SealFinding> finding);
    void checkRequested();
    void compensationRequested();
    void closeRequested();

private:
    SealCheckResult result_;
};

} // namespace hanko::ui
