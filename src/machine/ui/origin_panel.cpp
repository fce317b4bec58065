/*
 * Holds the X, Y and Z of the engraving origin as text in three line edits, which are its only
 * state. Saving hands their text to saveOrigin as typed, and recalling overwrites them with what
 * loadOrigin returns. origin() trims the text and checks it before giving it to a caller. A
 * HankoError from storage ends here as a message on the enclosing window.
 */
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
    originLabel_ = named(new QLabel(QStringLiteral("彫刻原点"), this), "Label1");
    const Origin defaults;
    auto field = [this](const char *name, const QString &text) {
        auto *e = named(new QLineEdit(text, this), name);
        e->setMaximumWidth(48);
        return e;
    };
    // A default-constructed Origin fills the fields, so the row has values before anything is
    // recalled.
    originXEdit_ = field("Edit1", defaults.x);
    originYEdit_ = field("Edit2", defaults.y);
    originZEdit_ = field("Edit3", defaults.z);
    saveButton_ = named(new QPushButton(QStringLiteral("保存"), this), "Button2");
    recallButton_ = named(new QPushButton(QStringLiteral("呼び出し"), this), "Button9");
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w :
         std::initializer_list<QWidget *>{originLabel_, originXEdit_, originYEdit_, originZEdit_, saveButton_, recallButton_})
        h->addWidget(w);
    h->addStretch();
    connect(saveButton_, &QPushButton::clicked, this, &OriginPanel::save);
    connect(recallButton_, &QPushButton::clicked, this, &OriginPanel::recall);
}

void OriginPanel::save()
{
    try {
        saveOrigin({originXEdit_->text(), originYEdit_->text(), originZEdit_->text()});
    } catch (const HankoError &e) {
        fail(window(), e.message());
    }
}

void OriginPanel::recall()
{
    try {
        // Loading is complete before the first field is set, so an error or an empty result cannot
        // leave a mix of old and new coordinates.
        if (const std::optional<Origin> o = loadOrigin()) {
            originXEdit_->setText(o->x);
            originYEdit_->setText(o->y);
            originZEdit_->setText(o->z);
        }
    } catch (const HankoError &e) {
        warn(window(), e.message());
    }
}

std::optional<Origin> OriginPanel::origin()
{
    const Origin o{originXEdit_->text().trimmed(), originYEdit_->text().trimmed(), originZEdit_->text().trimmed()};
    // Stops at the first bad value in X, Y, Z order, so one call shows at most one warning.
    for (const QString *v : {&o.x, &o.y, &o.z})
        if (const QString problem = originValueProblem(*v); !problem.isEmpty()) {
            warn(window(), problem);
            return std::nullopt;
        }
    return o;
}

} // namespace hanko::ui
