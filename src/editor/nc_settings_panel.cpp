/*
 * Builds the engraving settings form and turns its controls into NcSettings or LaserSettings
 * values. The constructor creates the controls, fills them from default-constructed settings, then
 * connects the signals and lays out the grid. The controls themselves hold the panel's state:
 * setters write to them, and settings() and laserSettings() read them afresh at the time of the
 * call. The show methods derive from the current machine, tool and contour choices which controls
 * are enabled or visible, so they have to run again whenever one of those choices changes.
 */
#include "editor/nc_settings_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hanko::ui {

namespace {
// Makes a list box with one item selected. The current text has to match an item exactly:
// indexOf() gives -1 otherwise, which leaves the box without a selection and its currentText()
// empty.
QComboBox *itemBox(QWidget *parent, const char *name, const QStringList &items, const QString &current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(static_cast<int>(items.indexOf(current)));
    return box;
}

// A box with what it sets and in which unit, so that boxes side by side are
// told apart; the caption is the box's buddy and its accessible name.
QWidget *captioned(QWidget *parent, QWidget *box, const QString &caption, const QString &unit)
{
    auto *cell = new QWidget(parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, cell);
        label->setBuddy(box);
        row->addWidget(label);
    }
    // The box moves from its first parent into the cell, so showing, hiding or placing the cell
    // takes the box with it. Pointers to the box held by the panel stay valid.
    box->setParent(cell);
    row->addWidget(box, 1);
    if (!unit.isEmpty())
        row->addWidget(new QLabel(unit, cell));
    // Caption "出力" with unit "%" gives the name "出力 %"; without a caption, as for the angle, the
    // name is the unit alone.
    box->setAccessibleName(caption.isEmpty() ? unit : caption + QLatin1Char(' ') + unit);
    return cell;
}
} // namespace

NcSettingsPanel::NcSettingsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel26"));
    // The starting values come from a default-constructed NcSettings, so a changed default there
    // shows up here by itself. A default missing from its item list would start that box with
    // nothing selected.
    const NcSettings defaults;
    diameterEdit_ = new QLineEdit(defaults.diameter, this);
    diameterEdit_->setObjectName(QStringLiteral("Edit3"));
    depthContourList_ = itemBox(this, "ComboBox6", ncItems::depthContour(), defaults.depthContour);
    depthMainList_ = itemBox(this, "ComboBox7", ncItems::depthMain(), defaults.depthMain);
    feedContourList_ = itemBox(this, "ComboBox8", ncItems::feedContour(), defaults.feedContour);
    feedMainList_ = itemBox(this, "ComboBox9", ncItems::feedMain(), defaults.feedMain);
    feedReturnList_ = itemBox(this, "ComboBox10", ncItems::feedReturn(), defaults.feedReturn);
    spindleList_ = itemBox(this, "ComboBox11", ncItems::spindle(), defaults.spindle);
    angleList_ = itemBox(this, "ComboBox12", ncItems::angle(), defaults.angle);
    reciprocateBox_ = new QCheckBox(QStringLiteral("往復彫刻"), this);
    reciprocateBox_->setObjectName(QStringLiteral("CheckBox2"));
    mirrorBox_ = new QCheckBox(QStringLiteral("左右反転"), this);
    mirrorBox_->setObjectName(QStringLiteral("CheckBox3"));
    makeButton_ = new QPushButton(makeCaption(), this);
    makeButton_->setObjectName(QStringLiteral("Button72"));
    toolKindList_ = new QComboBox(this);
    toolKindList_->setObjectName(QStringLiteral("ToolKindBox"));
    // The item order is relied on elsewhere: setTool(), showToolKind() and settings() take index 0
    // as the V-bit and index 1 as the end mill. The contour cutter's list below keeps the same
    // order for the same reason.
    toolKindList_->addItems({QStringLiteral("Vビット"), QStringLiteral("エンドミル")});
    toolAngleBox_ = new QDoubleSpinBox(this);
    toolAngleBox_->setObjectName(QStringLiteral("ToolAngleBox"));
    toolAngleBox_->setRange(1, 179);
    toolAngleBox_->setDecimals(1);
    toolAngleBox_->setSuffix(QStringLiteral("°"));
    toolWidthBox_ = new QDoubleSpinBox(this);
    toolWidthBox_->setObjectName(QStringLiteral("ToolWidthBox"));
    toolWidthBox_->setRange(0, 10);
    // Decimals are set before a width is written, because a spin box rounds what it is given to
    // its current decimals. With Qt's default of two, a width of 0.125 would lose its last digit.
    toolWidthBox_->setDecimals(3);
    toolWidthBox_->setSingleStep(0.01);
    toolWidthBox_->setSuffix(QStringLiteral(" mm"));
    toolWidthLabel_ = new QLabel(this);
    compensateBox_ = new QCheckBox(QStringLiteral("工具径補正"), this);
    compensateBox_->setObjectName(QStringLiteral("CompensateBox"));
    simulateButton_ = new QPushButton(QStringLiteral("切削シミュレーション"), this);
    simulateButton_->setObjectName(QStringLiteral("SimulateButton"));
    contourToolBox_ = new QCheckBox(QStringLiteral("輪郭は別の工具"), this);
    contourToolBox_->setObjectName(QStringLiteral("ContourToolBox"));
    contourToolBox_->setToolTip(QStringLiteral("本彫りと輪郭の間で止まり、刃を交換して Z 原点を測り直してから輪郭を彫ります"));
    contourKindList_ = new QComboBox(this);
    contourKindList_->setObjectName(QStringLiteral("ContourToolKindBox"));
    contourKindList_->addItems({QStringLiteral("Vビット"), QStringLiteral("エンドミル")});
    contourAngleBox_ = new QDoubleSpinBox(this);
    contourAngleBox_->setObjectName(QStringLiteral("ContourToolAngleBox"));
    contourAngleBox_->setRange(1, 179);
    contourAngleBox_->setDecimals(1);
    contourAngleBox_->setSuffix(QStringLiteral("°"));
    contourWidthBox_ = new QDoubleSpinBox(this);
    contourWidthBox_->setObjectName(QStringLiteral("ContourToolWidthBox"));
    contourWidthBox_->setRange(0, 10);
    contourWidthBox_->setDecimals(3);
    contourWidthBox_->setSingleStep(0.01);
    contourWidthBox_->setSuffix(QStringLiteral(" mm"));
    machineKindList_ = new QComboBox(this);
    machineKindList_->setObjectName(QStringLiteral("MachineKindBox"));
    // Index 1 means the laser to laserSettings(), setLaserChosen() and showMachineKind(), so new
    // entries belong after these two.
    machineKindList_->addItems({QStringLiteral("スピンドル（刃で彫る）"), QStringLiteral("レーザー")});
    const LaserSettings laserDefaults;
    // The laser's own controls live inside this one widget, so showMachineKind() can show or hide
    // them together.
    laserRow_ = new QWidget(this);
    laserKindList_ = new QComboBox(laserRow_);
    laserKindList_->setObjectName(QStringLiteral("LaserKindBox"));
    laserKindList_->addItems({laserKindCaption(LaserKind::Seal), laserKindCaption(LaserKind::Stamp)});
    laserPowerBox_ = new QDoubleSpinBox(laserRow_);
    laserPowerBox_->setObjectName(QStringLiteral("LaserPowerBox"));
    laserPowerBox_->setRange(1, 100);
    laserPowerBox_->setDecimals(0);
    laserPowerBox_->setValue(laserDefaults.powerPercent);
    laserFeedBox_ = new QDoubleSpinBox(laserRow_);
    laserFeedBox_->setObjectName(QStringLiteral("LaserFeedBox"));
    laserFeedBox_->setRange(10, 20000);
    laserFeedBox_->setDecimals(0);
    laserFeedBox_->setSingleStep(100);
    laserFeedBox_->setValue(laserDefaults.feed);
    laserPassesList_ = new QComboBox(laserRow_);
    laserPassesList_->setObjectName(QStringLiteral("LaserPassesBox"));
    // Item n sits at index n - 1, so the readers add 1 and setLaserBurnText() subtracts 1. The
    // number of items is also the upper limit for passes that setLaserBurnText() accepts.
    for (int n = 1; n <= 10; ++n)
        laserPassesList_->addItem(QString::number(n));
    {
        auto *row = new QHBoxLayout(laserRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(laserKindList_);
        row->addWidget(captioned(laserRow_, laserPowerBox_, QStringLiteral("出力"), QStringLiteral("%")));
        row->addWidget(captioned(laserRow_, laserFeedBox_, QStringLiteral("速度"), QStringLiteral("mm/min")));
        row->addWidget(captioned(laserRow_, laserPassesList_, QStringLiteral("回数"), QString()));
    }
    // The signals are not connected yet, so these calls bring the enabled states, the width label
    // and the laser row into line with the starting values directly. showMachineKind() comes last
    // because the machine choice overrides what the two cutter setters enabled.
    setTool(defaults.tool);
    setContourTool(std::nullopt);
    showMachineKind();
    // From here on a changed choice refreshes the dependent controls, whether the user or a setter
    // changed it. The last two connections pass a button's click straight on as the panel's own
    // signal.
    connect(machineKindList_, &QComboBox::currentIndexChanged, this, &NcSettingsPanel::showMachineKind);
    connect(toolKindList_, &QComboBox::currentIndexChanged, this, &NcSettingsPanel::showToolKind);
    connect(contourToolBox_, &QCheckBox::toggled, this, &NcSettingsPanel::showContourTool);
    connect(contourKindList_, &QComboBox::currentIndexChanged, this, &NcSettingsPanel::showContourTool);
    connect(makeButton_, &QPushButton::clicked, this, &NcSettingsPanel::makeRequested);
    connect(simulateButton_, &QPushButton::clicked, this, &NcSettingsPanel::simulateRequested);

    auto *grid = new QGridLayout(this);
    // Puts a row's caption in column 0; the controls of that row follow from column 1.
    auto label = [&](int row, const QString &text) { grid->addWidget(new QLabel(text, this), row, 0); };
    label(0, diameterLabel());
    grid->addWidget(diameterEdit_, 0, 1);
    const QString mm = QStringLiteral("mm"), feed = QStringLiteral("mm/min");
    label(1, QStringLiteral("彫刻深さ"));
    grid->addWidget(captioned(this, depthContourList_, QStringLiteral("輪郭"), mm), 1, 1);
    grid->addWidget(captioned(this, depthMainList_, QStringLiteral("本彫り"), mm), 1, 2);
    label(2, QStringLiteral("彫刻速度"));
    grid->addWidget(captioned(this, feedContourList_, QStringLiteral("輪郭"), feed), 2, 1);
    grid->addWidget(captioned(this, feedMainList_, QStringLiteral("本彫り"), feed), 2, 2);
    grid->addWidget(captioned(this, feedReturnList_, QStringLiteral("戻り"), feed), 2, 3);
    label(3, QStringLiteral("スピンドル回転値"));
    grid->addWidget(spindleList_, 3, 1);
    grid->addWidget(reciprocateBox_, 3, 2);
    label(4, QStringLiteral("彫刻角度"));
    grid->addWidget(captioned(this, angleList_, QString(), QStringLiteral("°")), 4, 1);
    grid->addWidget(mirrorBox_, 4, 2);
    label(5, QStringLiteral("工具"));
    grid->addWidget(toolKindList_, 5, 1);
    grid->addWidget(toolAngleBox_, 5, 2);
    grid->addWidget(compensateBox_, 5, 3);
    grid->addWidget(toolWidthLabel_, 6, 0);
    grid->addWidget(toolWidthBox_, 6, 1);
    grid->addWidget(simulateButton_, 6, 2, 1, 2);
    grid->addWidget(contourToolBox_, 7, 0);
    grid->addWidget(contourKindList_, 7, 1);
    grid->addWidget(contourAngleBox_, 7, 2);
    grid->addWidget(contourWidthBox_, 7, 3);
    label(8, QStringLiteral("加工機"));
    grid->addWidget(machineKindList_, 8, 1);
    // Spans the last two columns, since the row holds four controls side by side.
    grid->addWidget(laserRow_, 8, 2, 1, 2);
    grid->addWidget(makeButton_, 9, 0, 1, 4);
}

// Writes a cutter into the controls. The angle is written for a V-bit alone, so showing an end
// mill leaves the last V-bit angle in its box, ready if the user switches back. The closing
// showToolKind() is needed because the list signals a change of index, and setting the same kind
// again changes none.
void NcSettingsPanel::setTool(const CuttingTool &tool)
{
    toolKindList_->setCurrentIndex(tool.kind == CutterKind::Flat ? 1 : 0);
    if (tool.kind == CutterKind::VBit)
        toolAngleBox_->setValue(tool.angleDeg);
    toolWidthBox_->setValue(tool.width);
    showToolKind();
}

// Shows the contour cutter, or unchecks the option when there is none. In that case the boxes are
// reset to a V-bit with 60 and 0.1, so checking the option later starts from usable values rather
// than from an earlier cutter.
void NcSettingsPanel::setContourTool(const std::optional<CuttingTool> &tool)
{
    const CuttingTool shown = tool.value_or(CuttingTool{CutterKind::VBit, 60, 0.1});
    contourToolBox_->setChecked(tool.has_value());
    contourKindList_->setCurrentIndex(shown.kind == CutterKind::Flat ? 1 : 0);
    if (shown.kind == CutterKind::VBit)
        contourAngleBox_->setValue(shown.angleDeg);
    contourWidthBox_->setValue(shown.width);
    // Called directly because neither the check nor the list signals when its value stays the
    // same.
    showContourTool();
}

// The contour controls follow their check, and the angle also needs the V-bit, index 0. The width
// box serves both kinds, so its tooltip says whether the number is a tip width or a diameter.
void NcSettingsPanel::showContourTool()
{
    const bool on = contourToolBox_->isChecked();
    contourKindList_->setEnabled(on);
    contourAngleBox_->setEnabled(on && contourKindList_->currentIndex() == 0);
    contourWidthBox_->setEnabled(on);
    contourWidthBox_->setToolTip(contourKindList_->currentIndex() == 0 ? QStringLiteral("先端幅") : QStringLiteral("直径"));
}

// Relies on the list's change signal to run showMachineKind(); choosing the machine already shown
// does nothing.
void NcSettingsPanel::setLaserChosen(bool laser) { machineKindList_->setCurrentIndex(laser ? 1 : 0); }

// Fits the panel to the chosen machine. Diameter, engraving angle and mirroring stay enabled for
// both machines, because laserSettings() reads the same fields. Disabled controls keep their
// values, so going back to the spindle restores the earlier cutter settings.
void NcSettingsPanel::showMachineKind()
{
    const bool laser = machineKindList_->currentIndex() == 1;
    laserRow_->setVisible(laser);
    // What only a cutter has: depths, feeds, spindle, the cutters themselves.
    for (QWidget *w : std::initializer_list<QWidget *>{depthContourList_, depthMainList_, feedContourList_, feedMainList_,
                                                       feedReturnList_, spindleList_, reciprocateBox_, toolKindList_,
                                                       toolAngleBox_, toolWidthBox_, compensateBox_, contourToolBox_,
                                                       simulateButton_})
        w->setEnabled(!laser);
    // The loop above switches its controls by machine alone. These two calls then narrow that for
    // the spindle, for example by disabling the angle box again for an end mill.
    showToolKind();
    showContourTool();
    // The two calls look at the cutter choices and not at the machine, so they can enable the
    // angle box and the contour controls again. For the laser these are switched off once more,
    // which has to happen after the calls.
    if (laser) {
        toolAngleBox_->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{contourKindList_, contourAngleBox_, contourWidthBox_})
            w->setEnabled(false);
    }
}

QString NcSettingsPanel::laserBurnText() const
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(laserKindList_->currentIndex() == 1 ? QStringLiteral("stamp") : QStringLiteral("seal"))
        .arg(laserPowerBox_->value())
        .arg(laserFeedBox_->value())
        .arg(laserPassesList_->currentIndex() + 1);
}

// Reads "stamp 60 1500 2" as a stamp at power 60 and feed 1500, with list index 1 for two passes.
// Extra spaces between the words are ignored, but there have to be exactly four words.
void NcSettingsPanel::setLaserBurnText(const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() != 4)
        return;
    const std::optional<LaserKind> kind = laserKindFromText(words[0]);
    bool powerOk = false, feedOk = false, passesOk = false;
    const double power = words[1].toDouble(&powerOk), feed = words[2].toDouble(&feedOk);
    const int passes = words[3].toInt(&passesOk);
    // Everything is checked before the first control is touched, so a bad word cannot leave half
    // the text applied. Passes outside the list, such as 0 or 11, reject the whole text, while
    // power and feed are clamped by their boxes: a power of 250 becomes 100.
    if (!kind || !powerOk || !feedOk || !passesOk || passes < 1 || passes > laserPassesList_->count())
        return;
    laserKindList_->setCurrentIndex(*kind == LaserKind::Stamp ? 1 : 0);
    laserPowerBox_->setValue(power);
    laserFeedBox_->setValue(feed);
    laserPassesList_->setCurrentIndex(passes - 1);
}

// An empty result is how a caller learns that the spindle is chosen; settings() does not look at
// the machine. Diameter and angle are handed over as the text shown, without a check here.
std::optional<LaserSettings> NcSettingsPanel::laserSettings() const
{
    if (machineKindList_->currentIndex() != 1)
        return std::nullopt;
    LaserSettings s;
    s.diameter = diameterEdit_->text();
    s.angle = angleList_->currentText();
    s.mirror = mirrorBox_->isChecked();
    s.kind = laserKindList_->currentIndex() == 1 ? LaserKind::Stamp : LaserKind::Seal;
    s.powerPercent = laserPowerBox_->value();
    s.feed = laserFeedBox_->value();
    s.passes = laserPassesList_->currentIndex() + 1;
    return s;
}

// Switching the kind changes what the width means but not its number: 0.1 entered as a tip width
// stays 0.1 and is then read as a diameter.
void NcSettingsPanel::showToolKind()
{
    const bool vbit = toolKindList_->currentIndex() == 0;
    toolAngleBox_->setEnabled(vbit);
    toolWidthLabel_->setText(vbit ? QStringLiteral("先端幅") : QStringLiteral("直径"));
}

// An item from which no diameter can be taken leaves the field as it is, including what the user
// typed.
void NcSettingsPanel::setMaterialDiameter(const QString &item)
{
    if (const std::optional<QString> d = diameterOfMaterial(item))
        diameterEdit_->setText(*d);
}

// Collects the spindle settings from the controls, disabled ones included. The texts go out as
// shown, and the tool angle is filled in for an end mill too, where it is just the number left in
// the box, so readers have to look at the kind first.
NcSettings NcSettingsPanel::settings() const
{
    NcSettings s;
    s.diameter = diameterEdit_->text();
    s.depthContour = depthContourList_->currentText();
    s.depthMain = depthMainList_->currentText();
    s.feedContour = feedContourList_->currentText();
    s.feedMain = feedMainList_->currentText();
    s.feedReturn = feedReturnList_->currentText();
    s.spindle = spindleList_->currentText();
    s.reciprocate = reciprocateBox_->isChecked();
    s.angle = angleList_->currentText();
    s.mirror = mirrorBox_->isChecked();
    s.tool.kind = toolKindList_->currentIndex() == 1 ? CutterKind::Flat : CutterKind::VBit;
    s.tool.angleDeg = toolAngleBox_->value();
    s.tool.width = toolWidthBox_->value();
    s.compensate = compensateBox_->isChecked();
    // The contour cutter is filled in when its check is on; otherwise the member keeps its
    // default-constructed state.
    if (contourToolBox_->isChecked()) {
        CuttingTool contour;
        contour.kind = contourKindList_->currentIndex() == 1 ? CutterKind::Flat : CutterKind::VBit;
        contour.angleDeg = contourAngleBox_->value();
        contour.width = contourWidthBox_->value();
        s.contourTool = contour;
    }
    return s;
}

void NcSettingsPanel::setMakeCaption(const QString &caption) { makeButton_->setText(caption); }

void NcSettingsPanel::focusDiameter() { diameterEdit_->setFocus(); }

void NcSettingsPanel::setCompensate(bool on) { compensateBox_->setChecked(on); }

} // namespace hanko::ui
