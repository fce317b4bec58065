#pragma once
#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

#include "document/seal_document.h"
#include "nc/nc_settings.h"

class QLabel;

namespace hanko {
class CutSimulationJob;
struct CutSimulationResult;
}

namespace hanko::ui {

// "切削シミュレーション": the carved face, the impression it will print and
// where it differs from the design, with the areas. The simulation runs in
// the background; the dialog shows "計算中…" meanwhile.
class CutSimulationDialog : public QDialog {
    Q_OBJECT
public:
    explicit CutSimulationDialog(QWidget *parent = nullptr);
    ~CutSimulationDialog() override;

    // Starts simulating (see CutSimulationJob::start) and shows the dialog.
    // False while a simulation is still running.
    bool simulate(const SealDocument &doc, const NcSettings &s, std::optional<QStringList> program = std::nullopt);
    bool running() const;
    // The figures shown, one a line (empty until a simulation ended).
    QStringList figures() const { return figures_; }

signals:
    // The pictures and figures are shown (or the failure).
    void shown();

private:
    void showResult(const std::shared_ptr<const CutSimulationResult> &result);
    void showFailure(const QString &message);

    CutSimulationJob *job_ = nullptr;
    QLabel *status_ = nullptr, *relief_ = nullptr, *predicted_ = nullptr, *difference_ = nullptr;
    QStringList figures_;
};

} // namespace hanko::ui
