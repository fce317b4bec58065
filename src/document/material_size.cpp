#include "document/material_size.h"

#include "document/rounding.h"

namespace hanko {

const QStringList &materialItems()
{
    static const QStringList items = {
        QStringLiteral("10"), QStringLiteral("10.5"), QStringLiteral("12"), QStringLiteral("13.5"),
        QStringLiteral("15"), QStringLiteral("16.5"), QStringLiteral("18"),
        QStringLiteral("角9"), QStringLiteral("角10.5"), QStringLiteral("角12"), QStringLiteral("角13.5"),
        QStringLiteral("角15"), QStringLiteral("角18"), QStringLiteral("角21"), QStringLiteral("角24")};
    return items;
}

int MaterialSize::side() const { return roundToInt(mm * 20) + 40; }

std::optional<MaterialSize> materialFromItem(const QString &item)
{
    if (!materialItems().contains(item))
        return std::nullopt;
    MaterialSize m;
    m.item = item;
    m.square = item.startsWith(QStringLiteral("角"));
    m.mm = (m.square ? item.mid(1) : item).toDouble();
    return m;
}

int materialItemIndex(const QString &item) { return static_cast<int>(materialItems().indexOf(item)); }

int itemIndexForSide(int side)
{
    // Squares whose side equals a round size read back as the round item; the
    // material plane still says square. 240 ("10") and 220 ("角9") are accepted
    // too so that a design of those sizes survives a restart.
    switch (side) {
    case 240: return 0;
    case 250: return 1;
    case 280: return 2;
    case 310: return 3;
    case 340: return 4;
    case 370: return 5;
    case 400: return 6;
    case 220: return 7;
    case 460: return 13;
    case 520: return 14;
    default: return -1;
    }
}

} // namespace hanko
