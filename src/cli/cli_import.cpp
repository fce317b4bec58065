/*
 * Makes a two-colour design out of an ordinary picture. The arguments are checked as they are
 * parsed; then an empty design of the chosen material is built, and its side decides how the
 * picture is placed and cut. The cut is reduced by the threshold, put into the design, and the
 * design's bitmap is written. These steps depend on each other in this order, and a HankoError in
 * one of them ends the command with 1 before the output is written.
 */
#include <cmath>
#include <optional>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "document/design_file.h"
#include "sources/picture_import.h"

namespace hanko::cli {

namespace {
const char *const kImportUsage =
    "usage: hanko import PICTURE -o DESIGN.png --size ITEM [--threshold N] [--zoom F] [--at X,Y]\n"
    "Turns a picture into a two-colour design of an empty material ITEM (10, 10.5 ... 角24), as the\n"
    "import window does: pixels whose brightness is at most N (0-255, default 128) become the design.\n"
    "The picture covers the circle at zoom 1 (F times larger otherwise), centred on its point X,Y\n"
    "(picture pixels; default its middle).\n";
} // namespace

int runImport(const QStringList &args)
{
    QString picturePath, output, item;
    int threshold = kThresholdStart;
    double zoom = 1;
    // Stays empty unless --at is given, because the default centre depends on the picture's size,
    // which is not known until it has been read.
    std::optional<QPointF> at;
    ArgumentParser parser;
    parser.operand(&picturePath, QStringLiteral("one picture only"))
        .value({QStringLiteral("-o")}, &output)
        .value({QStringLiteral("--size")},
               [&](const QString &value) -> QString {
                   // item is set only for a known size, so after parsing an empty item means that
                   // no size was given and a filled one names a valid material.
                   if (!materialFromItem(value))
                       return QStringLiteral("unknown size item ") + value;
                   item = value;
                   return QString();
               })
        .value({QStringLiteral("--threshold")},
               [&](const QString &value) -> QString {
                   bool ok = false;
                   threshold = value.toInt(&ok);
                   // ok has to be tested along with the range: toInt returns 0 for text that is no
                   // number, so "abc" would otherwise pass as threshold 0.
                   return ok && threshold >= 0 && threshold <= kThresholdMax
                              ? QString()
                              : QStringLiteral("--threshold takes a whole number from 0 to 255");
               })
        .value({QStringLiteral("--zoom")},
               [&](const QString &value) -> QString {
                   bool ok = false;
                   zoom = value.toDouble(&ok);
                   return ok && zoom >= 0.01 && zoom <= 100 ? QString()
                                                             : QStringLiteral("--zoom takes a number from 0.01 to 100");
               })
        .value({QStringLiteral("--at")}, [&](const QString &value) -> QString {
            const QStringList xy = value.split(QLatin1Char(','));
            bool okX = false, okY = false;
            // value() gives an empty string for an index past the end, so "12" leaves okY false.
            // "1,2,3" does yield two good numbers, and the size test below refuses it.
            const double x = xy.value(0).toDouble(&okX), y = xy.value(1).toDouble(&okY);
            if (xy.size() != 2 || !okX || !okY || !std::isfinite(x) || !std::isfinite(y))
                return QStringLiteral("--at takes X,Y");
            at = QPointF(x, y);
            return QString();
        });
    const QString usage = QString::fromUtf8(kImportUsage);
    if (const auto status = readArguments(parser, args, "import", usage))
        return *status;
    if (picturePath.isEmpty())
        return usageError("import", usage, QStringLiteral("no picture"));
    if (output.isEmpty())
        return usageError("import", usage, QStringLiteral("no output file (-o)"));
    if (item.isEmpty())
        return usageError("import", usage, QStringLiteral("no material size (--size)"));
    try {
        const QImage picture = readPicture(picturePath);
        SealDocument doc;
        buildEmptyDesign(doc, item);
        // The side belongs to the design that buildEmptyDesign has just made for this material, so
        // it cannot be asked for earlier.
        const int S = doc.side();
        // Divided as doubles: a picture 101 pixels wide is centred on 50.5 and not on 50.
        const QPointF centre = at.value_or(QPointF(picture.width() / 2.0, picture.height() / 2.0));
        const PictureView view = placeInCircle(picture.size(), S, zoom, centre);
        // The margin is left free on both edges, hence twice. The view above is placed for the
        // full side S while the cut covers only this smaller square, which is why cutOut is given
        // both sizes.
        const int side = S - 2 * kImportMargin;
        const QImage cut = cutOut(picture, view, QSize(side, side), S);
        takeImportedDesign(doc, thresholdPass(cut, threshold));
        writeImageAtomically(doc.design.bitmap, output);
    } catch (const HankoError &e) {
        err() << "hanko import: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
