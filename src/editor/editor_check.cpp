// The editor's seal check: "印影チェック", its panel and the question before
// a program is made or an order sent.
#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>

#include "base/hanko_error.h"
#include "editor/canvas_widget.h"
#include "editor/drawer.h"
#include "editor/editor_window.h"
#include "editor/nc_settings_panel.h"
#include "editor/seal_check_panel.h"
#include "machine/seal_check_job.h"
#include "ui_common/busy_input.h"
#include "ui_common/dialogs.h"
#include "workspace/workspace.h"

namespace hanko::ui {

void EditorWindow::buildCheckControls()
{
    QAction *check = addAction(nullptr, EditorCommand::SealCheck, QStringLiteral("印影チェック"), &EditorWindow::checkSeal);
    topMenu(QStringLiteral("彫刻"))->addAction(check);

    sealCheckJob_ = new SealCheckJob(this);
    connect(sealCheckJob_, &SealCheckJob::finished, this, [this](std::shared_ptr<const SealCheckResult> result) {
        showSealCheck(*result, *checking_);
    });
    connect(sealCheckJob_, &SealCheckJob::failed, this, [this](const QString &message) {
        checkDock_->hide();
        warn(this, message);
    });
    sealCheckPanel_ = new SealCheckPanel(this);
    checkDock_ = new QDockWidget(QStringLiteral("印影チェック"), this);
    checkDock_->setObjectName(QStringLiteral("SealCheckDock"));
    checkDock_->setWidget(sealCheckPanel_);
    checkDock_->setFeatures(QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::RightDockWidgetArea, checkDock_);
    checkDock_->hide();
    connect(sealCheckPanel_, &SealCheckPanel::findingChosen, this, [this](const std::optional<SealFinding> &f) {
        canvas_->setMark(f ? f->area : QRect(), f ? f->cell : QPoint());
    });
    connect(sealCheckPanel_, &SealCheckPanel::checkRequested, this, &EditorWindow::checkSeal);
    connect(sealCheckPanel_, &SealCheckPanel::closeRequested, checkDock_, &QWidget::hide);
    // The canvas, not the window, receives this: the dock also hides while the window is
    // being destroyed, when the window's own members are gone.
    CanvasWidget *canvas = canvas_;
    connect(checkDock_, &QDockWidget::visibilityChanged, canvas, [canvas](bool visible) {
        if (!visible)
            canvas->setMark({}, {});
    });
    // After an edit the findings may be gone or moved: the marks go and the panel says so.
    connect(&workspace_, &Workspace::designChanged, this, [this] {
        if (checkDock_->isVisible() && shownCheck_ && shownCheck_->design != doc_.design.bitmap) {
            canvas_->setMark({}, {});
            sealCheckPanel_->showOutdated();
        }
    });
    connect(sealCheckPanel_, &SealCheckPanel::compensationRequested, this, [this] {
        ncSettingsPanel_->setCompensate(true);
        checkSeal();
    });
}

std::optional<SealCheckResult> EditorWindow::runSealCheck(bool cut)
{
    // The answer is needed before going on: here the check runs while the user waits.
    commitFloatingSelection();
    const NcSettings settings = ncSettingsPanel_->settings();
    try {
        BusyInput busy(QStringLiteral("印影をチェックしています…"));
        return hanko::checkSeal(doc_.design, settings, {.registered = false, .cut = cut});
    } catch (const HankoError &e) {
        warn(this, e.message());
        return std::nullopt;
    }
}

void EditorWindow::checkSeal()
{
    const std::optional<NcSettings> settings = checkedPanelSettings();
    if (!settings)
        return;
    drawer()->hide();
    if (!sealCheckJob_->start(doc_.design, *settings, {.registered = false, .cut = true}))
        return;
    checking_ = ShownCheck{doc_.design.bitmap.copy(), *settings};
    canvas_->setMark({}, {});
    sealCheckPanel_->showRunning();
    checkDock_->show();
}

bool EditorWindow::sealCheckRunning() const { return sealCheckJob_->running(); }

void EditorWindow::showSealCheck(const SealCheckResult &result, const ShownCheck &checked)
{
    sealCheckPanel_->showResult(result);
    checkDock_->show();
    // What the user has seen need not be asked about again.
    shownCheck_ = checked;
    if (checked.design != doc_.design.bitmap)
        sealCheckPanel_->showOutdated();
}

bool EditorWindow::confirmSealCheck(bool forOrder)
{
    if (!workspace_.settings().value(setting::askSealCheck))
        return true;
    commitFloatingSelection();
    if (shownCheck_ && checkDock_->isVisible() && shownCheck_->design == doc_.design.bitmap
        && (forOrder || shownCheck_->settings == ncSettingsPanel_->settings()))
        return true;
    // The shop cuts with its own tools: an order is checked for the impression only.
    const auto result = runSealCheck(!forOrder);
    if (!result || !result->hasSerious())
        return true;
    const QString text = QStringLiteral("印影チェックで %1 件の指摘があります（%2 など）。このまま%3しますか？")
                             .arg(result->count())
                             .arg(findingKindLabel(result->findings.front().kind),
                                  forOrder ? QStringLiteral("申込み") : QStringLiteral("コードを作成"));
    switch (ask(this, text,
                {QStringLiteral("このまま続ける"), QStringLiteral("チェックを見る"), QStringLiteral("今後は確かめずに続ける")})) {
    case 0:
        return true;
    case 2:
        workspace_.settings().setValue(setting::askSealCheck, false);
        return true;
    case 1:
        setSettingsPanelOpen(false);
        showSealCheck(*result, {doc_.design.bitmap.copy(), ncSettingsPanel_->settings()});
        return false;
    default:
        return false;
    }
}

} // namespace hanko::ui
