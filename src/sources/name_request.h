#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hanko {

// The name panel's values: names, typeface and direction indices (-1 for
// none) and the size item.
struct NameRequest {
    QString sei, mei;
    int typeface = 0;
    int direction = 0;
    QString sizeItem = QStringLiteral("10.5");
};

const QStringList &typefaceItems();  // "篆書" … "行書"
const QStringList &directionItems(); // "上から下", "右から左", "左から右"

QString syotaiCode(int typeface); // "t" … "g"; empty for none
QString mukiCode(int direction);  // "tate", "migi", "hidari"; empty for none
int typefaceOfCode(const QString &syotai); // -1 when unknown
int directionOfCode(const QString &muki);  // -1 when unknown

// The size item's millimetres times 20 as the request writes it ("10.5" -> "210",
// "角24" -> "480"). Throws HankoError for an item not in the size list.
QString sizeParameter(const QString &item);

// Query encoding of a name: UTF-8 bytes as "%XX" (upper-case hex), a space as
// "+", ASCII letters, digits and "-._~" kept.
QByteArray encodeQueryValue(const QString &text);

// The full name image URL on the given HTTP base address.
QByteArray nameImageUrl(const QString &httpBase, const NameRequest &r);

// Labels of the name entry window for a size index of the editor's size list.
struct NameEntryLabels {
    QString label1, label2;
    bool twoFields = false;
};
NameEntryLabels nameEntryLabels(int sizeIndex);

} // namespace hanko
