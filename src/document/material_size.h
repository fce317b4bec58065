#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace hanko {

// The editor's size list: round sizes, then square ones marked with a leading "角".
const QStringList &materialItems();

struct MaterialSize {
    QString item;     // item text, e.g. "13.5" or "角24"
    double mm = 0;    // nominal size in millimetres
    bool square = false;
    int side() const; // Round(mm * 20) + 40
};

// Parses an item text; nullopt if it is not one of the list's items.
std::optional<MaterialSize> materialFromItem(const QString &item);
int materialItemIndex(const QString &item); // -1 if absent

// The size item a design file of side S selects, or -1 when S is not a design side.
int itemIndexForSide(int side);

} // namespace hanko
