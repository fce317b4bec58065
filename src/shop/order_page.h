#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "document/seal_document.h"

namespace hanko {

// The design as text, one line of side letters per row, top row
// first, each line ended by CR LF: "k" background, "g" design, "r" frame,
// "y" frame and design, "b" outside the material, "l" design outside it.
QByteArray designAsText(const SealDesign &design);

// Whether the design has no design cell (a frame alone is a blank seal):
// ordering it asks first.
bool designIsEmpty(const SealDesign &design);

// The order page, Shift_JIS: a form posting to the shop's order address
// with the shop's form part (its lines in order), machine, width, height
// and the design text.
QByteArray orderPage(const QString &httpsBase, const QString &formPart, int width, int height,
                     const QByteArray &designText);

// "test.html" in the program's folder.
QString orderPagePath();
// Writes the page atomically, replacing an older one. Throws HankoError.
void writeOrderPage(const QByteArray &page, const QString &path);

// The order of a design with a material code (empty for none): the shop's
// form part fetched for its size, and the page built from it. Throws
// HankoError when the shop cannot be asked.
struct OrderPage {
    QString sizeCode;
    QString formPart;
    QByteArray designText;
    QByteArray html;
    int width = 0, height = 0;
};
OrderPage fetchOrderPage(const SealDesign &design, const QString &httpsBase, const QString &sozai);

// One control of the shop's form part as a browser would send it.
struct FormControl {
    QString name, value;
    QStringList choices; // the option values of a select, else empty
};
// The controls of an HTML fragment that a form submission sends, in order:
// inputs (checkboxes and radio buttons only when checked; no buttons or
// files), selects (the selected option, else the first) and text areas.
QList<FormControl> formPartControls(const QString &html);

// The fields the order page posts for this material: the form part's, then
// machine, width, height and txt. Throws HankoError when the form part
// offers materials and the code is not among them.
QList<QPair<QString, QString>> orderFields(const OrderPage &page, const QString &sozai);

// A form body as a Shift_JIS page's form sends it (application/x-www-form-urlencoded).
QByteArray encodeShiftJisForm(const QList<QPair<QString, QString>> &fields);

// The text of a page's <title>, entities decoded; empty when it has none.
QString pageTitle(const QString &html);

} // namespace hanko
