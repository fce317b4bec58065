#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace hanko {

// What the shop draws for one name image request.
struct NameImageJob {
    QStringList sei;    // surname, one entry per character (a code point, surrogates kept together)
    QStringList mei;    // given name, possibly empty
    QString muki;       // "tate", "migi" or "hidari"
    int typeface = 0;   // 0 篆書, 1 印相, 2 古印, 3 隷書, 4 楷書, 5 行書
    int size = 0;       // face size in pixels; the image is size + 40 square
    bool square = false;
};

// The installed font families drawn for a typeface, best first.
QStringList typefaceFamilies(int typeface);

// Splits a name into characters, dropping white space. nullopt when the text
// holds control or unpaired surrogate characters.
std::optional<QStringList> nameCharacters(const QString &text);

// The seal image: opaque green characters on opaque black, laid out inside the
// frame band of a round or square face of the given size.
QImage renderNameImage(const NameImageJob &job);

} // namespace hanko
