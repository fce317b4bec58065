#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace hanko {

// One offer of the material window: what the user reads, the material code
// sent to the shop (sozai) and the size code ("13.5", "角21").
struct MaterialOffer {
    QString display, sozai, size;
    bool operator==(const MaterialOffer &) const = default;
};

// The offers the window starts with: every size of the editor's size list,
// all of material "aka".
const QList<MaterialOffer> &builtinOffers();

constexpr int kMaxOffers = 2000;

// The shop's offer list: the first line of the Shift_JIS answer, a run of
// "display:sozai:size," records. A record whose display text is shorter than
// two characters is skipped, text after the last "," is ignored. At most
// kMaxOffers records are taken.
QList<MaterialOffer> parseOfferList(const QByteArray &shiftJisAnswer);

// The size code of a design of this side as the material window names it
// ("13.5", "角21"), and as the order form asks for it ("13.5", "ka21").
QString offerSizeCode(int side, bool square);
QString orderSizeCode(int side, bool square);

// A design's size as the user reads it: "13.5mm", "角21mm".
QString sizeLabel(int side, bool square);

// The offer selected when the material window comes up: the material stays,
// the size follows the design. -1 only for an empty list.
int offerOnActivation(const QList<MaterialOffer> &offers, int selected, const QString &designCode);

// The editor's size list index a size code applies; nullopt for a code that
// names no material size.
std::optional<int> materialIndexOfSizeCode(const QString &code);

// The shop's addresses on its HTTPS base; codes go URL-encoded.
QByteArray offerListUrl(const QString &httpsBase);
QByteArray descriptionUrl(const QString &httpsBase, const QString &sozai);
QByteArray orderFormUrl(const QString &httpsBase, const QString &sizeCode, const QString &sozai);
QByteArray orderUploadUrl(const QString &httpsBase);
QByteArray cartUrl(const QString &httpsBase);

} // namespace hanko
