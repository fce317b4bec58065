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
QComboBox *itemBox(QWidget *parent, const char *name, const QStringList &items, const QString &current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setCurrentIndex(static_cast<int>(items.indexOf(current)));
    return box;
}
} // namespace

NcSettingsPanel::NcSettingsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel26"));
    const NcSettings defaults;
    Edit3 = new QLineEdit(defaults.diameter, this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    ComboBox6 = itemBox(this, "ComboBox6", ncItems::depthContour(), defaults.depthContour);
    ComboBox7 = itemBox(this, "ComboBox7", ncItems::depthMain(), defaults.depthMain);
    ComboBox8 = itemBox(this, "ComboBox8", ncItems::feedContour(), defaults.feedContour);
    ComboBox9 = itemBox(this, "ComboBox9", ncItems::feedMain(), defaults.feedMain);
    ComboBox10 = itemBox(this, "ComboBox10", ncItems::feedReturn(), defaults.feedReturn);
    ComboBox11 = itemBox(this, "ComboBox11", ncItems::spindle(), defaults.spindle);
    ComboBox12 = itemBox(this, "ComboBox12", ncItems::angle(), defaults.angle);
    CheckBox2 = new QCheckBox(QStringLiteral("往復彫刻"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("左右反転"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Button72 = new QPushButton(makeCaption(), this);
    Button72->setObjectName(QStringLiteral("Button72"));
    ToolKindBox = new QComboBox(this);
    ToolKindBox->setObjectName(QStringLiteral("ToolKindBox"));
    ToolKindBox->addItems({QStringLiteral("Vビット"), QStringLiteral("エンドミル")});
    ToolAngleBox = new QDoubleSpinBox(this);
    ToolAngleBox->setObjectName(QStringLiteral("ToolAngleBox"));
    ToolAngleBox->setRange(1, 179);
    ToolAngleBox->setDecimals(1);
    ToolAngleBox->setSuffix(QStringLiteral("°"));
    ToolWidthBox = new QDoubleSpinBox(this);
    ToolWidthBox->setObjectName(QStringLiteral("ToolWidthBox"));
    ToolWidthBox->setRange(0, 10);
    ToolWidthBox->setDecimals(3);
    ToolWidthBox->setSingleStep(0.01);
    ToolWidthBox->setSuffix(QStringLiteral(" mm"));
    toolWidthLabel_ = new QLabel(this);
    CompensateBox = new QCheckBox(QStringLiteral("工具径補正"), this);
    CompensateBox->setObjectName(QStringLiteral("CompensateBox"));
    SimulateButton = new QPushButton(QStringLiteral("切削シミュレーション"), this);
    SimulateButton->setObjectName(QStringLiteral("SimulateButton"));
    setTool(defaults.tool);
    connect(ToolKindBox, &QComboBox::currentIndexChanged, this, &NcSettingsPanel::showToolKind);
    connect(Button72, &QPushButton::clicked, this, &NcSettingsPanel::makeRequested);
    connect(SimulateButton, &QPushButton::clicked, this, &NcSettingsPanel::simulateRequested);

    auto *grid = new QGridLayout(this);
    auto label = [&](int row, const QString &text) { grid->addWidget(new QLabel(text, this), row, 0); };
    label(0, diameterLabel());
    grid->addWidget(Edit3, 0, 1);
    label(1, QStringLiteral("彫刻深さ"));
    grid->addWidget(ComboBox6, 1, 1);
    grid->addWidget(ComboBox7, 1, 2);
    label(2, QStringLiteral("彫刻速度"));
    grid->addWidget(ComboBox8, 2, 1);
    grid->addWidget(ComboBox9, 2, 2);
    grid->addWidget(ComboBox10, 2, 3);
    label(3, QStringLiteral("スピンドル回転値"));
    grid->addWidget(ComboBox11, 3, 1);
    grid->addWidget(CheckBox2, 3, 2);
    label(4, QStringLiteral("彫刻角度"));
    grid->addWidget(ComboBox12, 4, 1);
    grid->addWidget(CheckBox3, 4, 2);
    label(5, QStringLiteral("工具"));
    grid->addWidget(ToolKindBox, 5, 1);
    grid->addWidget(ToolAngleBox, 5, 2);
    grid->addWidget(CompensateBox, 5, 3);
    grid->addWidget(toolWidthLabel_, 6, 0);
    grid->addWidget(ToolWidthBox, 6, 1);
    grid->addWidget(SimulateButton, 6, 2, 1, 2);
    grid->addWidget(Button72, 7, 0, 1, 4);
}

void NcSettingsPanel::setTool(const CuttingTool &tool)
{
    ToolKindBox->setCurrentIndex(tool.kind == CutterKind::Flat ? 1 : 0);
    if (tool.kind == CutterKind::VBit)
        ToolAngleBox->setValue(tool.angleDeg);
    ToolWidthBox->setValue(tool.width);
    showToolKind();
}

void NcSettingsPanel::showToolKind()
{
    const bool vbit = ToolKindBox->currentIndex() == 0;
    ToolAngleBox->setEnabled(vbit);
    toolWidthLabel_->setText(vbit ? QStringLiteral("先端幅") : QStringLiteral("直径"));
}

void NcSettingsPanel::setMaterialDiameter(const QString &item)
{
    if (const std::optional<QString> d = diameterOfMaterial(item))
        Edit3->setText(*d);
}

NcSettings NcSettingsPanel::settings() const
{
    NcSettings s;
    s.diameter = Edit3->text();
    s.depthContour = ComboBox6->currentText();
    s.depthMain = ComboBox7->currentText();
    s.feedContour = ComboBox8->currentText();
    s.feedMain = ComboBox9->currentText();
    s.feedReturn = ComboBox10->currentText();
    s.spindle = ComboBox11->currentText();
    s.reciprocate = CheckBox2->isChecked();
    s.angle = ComboBox12->currentText();
    s.mirror = CheckBox3->isChecked();
    s.tool.kind = ToolKindBox->currentIndex() == 1 ? CutterKind::Flat : CutterKind::VBit;
    s.tool.angleDeg = ToolAngleBox->value();
    s.tool.width = ToolWidthBox->value();
    s.compensate = CompensateBox->isChecked();
    return s;
}

void NcSettingsPanel::setMakeCaption(const QString &caption) { Button72->setText(caption); }

void NcSettingsPanel::focusDiameter() { Edit3->setFocus(); }

void NcSettingsPanel::setCompensate(bool on) { CompensateBox->setChecked(on); }

} // namespace hanko::ui
