#include "machine/ui/origin_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/hanko_error.h"
#include "ui_common/dialogs.h"
#include "ui_common/named_widget.h"

namespace hanko::ui {

OriginPanel::OriginPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel4"));
    Label1 = named(new QLabel(QStringLiteral("彫刻原点"), this), "Label1");
    const Origin defaults;
    auto field = [this](const char *name, const QString &text) {
        auto *e = named(new QLineEdit(text, this), name);
        e->setMaximumWidth(48);
        return e;
    };
    Edit1 = field("Edit1", defaults.x);
    Edit2 = field("Edit2", defaults.y);
    Edit3 = field("Edit3", defaults.z);
    Button2 = named(new QPushButton(QStringLiteral("保存"), this), "Button2");
    Button9 = named(new QPushButton(QStringLiteral("呼び出し"), this), "Button9");
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, Edit1, Edit2, Edit3, Button2, Button9})
        h->addWidget(w);
    h->addStretch();
    connect(Button2, &QPushButton::clicked, this, &OriginPanel::save);
    connect(Button9, &QPushButton::clicked, this, &OriginPanel::recall);
}

void OriginPanel::save()
{
    try {
        saveOrigin({Edit1->text(), Edit2->text(), Edit3->text()});
    } catch (const HankoError &e) {
        fail(window(), e.message());
    }
}

void OriginPanel::recall()
{
    try {
        if (const std::optional<Origin> o = loadOrigin()) {
            Edit1->setText(o->x);
            Edit2->setText(o->y);
            Edit3->setText(o->z);
        }
    } catch (const HankoError &e) {
        warn(window(), e.message());
    }
}

std::optional<Origin> OriginPanel::origin()
{
    const Origin o{Edit1->text().trimmed(), Edit2->text().trimmed(), Edit3->text().trimmed()};
    for (const QString *v : {&o.x, &o.y, &o.z})
        if (!validOriginValue(*v)) {
            warn(window(), QStringLiteral("彫刻原点「%1」は数値ではありません").arg(*v));
            return std::nullopt;
        }
    return o;
}

} // namespace hanko::ui
