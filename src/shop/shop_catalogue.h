#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace hanko {

// The local shop's materials and prices, and the pages it answers with.
struct ShopMaterial {
    QString code; // the sozai value
    QString name;
    QString description;
    int basePrice;
};

const QList<ShopMaterial> &shopMaterials();
const ShopMaterial *findMaterial(const QString &code);

// A size as the order form names it: "10.5" … "18" round, "ka9" … "ka24" square.
struct ShopSize {
    double mm = 0;
    bool square = false;
    QString orderCode() const;  // "13.5", "ka21"
    QString offerCode() const;  // "13.5", "角21"
    QString label() const;      // "13.5mm", "角21mm"
};
std::optional<ShopSize> sizeFromOrderCode(const QString &code);
int shopPrice(const ShopMaterial &m, const ShopSize &s);

QByteArray toShiftJis(const QString &text);
QString fromShiftJis(const QByteArray &bytes, bool *ok = nullptr);

// Shift_JIS texts of the answers.
QByteArray offerListText();                                  // one line of display:sozai:size, records
QByteArray descriptionPage(const ShopMaterial *m);           // nullptr: every material
QByteArray orderFormPart(const ShopSize &size, const QString &selected);

struct StoredOrder {
    QString id, received, sozai, size, machine;
    int width = 0, height = 0, price = 0;
};
QByteArray confirmationPage(const StoredOrder &order);
QByteArray cartPage(const QList<StoredOrder> &orders);

} // namespace hanko
