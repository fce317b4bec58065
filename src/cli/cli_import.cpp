#include <cmath>
#include <optional>

#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shapes/frames.h"
#include "base/bounded_image.h"
#include "document/design_file.h"
#include "sources/picture_import.h"

namespace hanko::cli {

namespace {
const char *const kUsage =
    "usage: hanko import PICTURE -o DESIGN.png --size ITEM [--threshold N] [--zoom F] [--at X,Y]\n"
    "Turns a picture into a two-colour design of an empty material ITEM (10, 10.5 ... 角24), as the\n"
    "import window does: pixels whose brightness is at most N (0-255, default 128) become the design.\n"
    "The picture covers the circle at zoom 1 (F times larger otherwise), centred on its point X,Y\n"
    "(picture pixels; default its middle).\n";

int usageError(const QString &message)
{
    err() << "hanko import: " << message << '\n' << kUsage;
    return 2;
}
} // namespace

int runImport(const QStringList &args)
{
    QString picturePath, output, item;
    int threshold = kThresholdStart;
    double zoom = 1;
    std::optional<QPointF> at;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            out() << kUsage;
            return 0;
        }
        const bool takesValue = arg == QStringLiteral("-o") || arg == QStringLiteral("--size") ||
                                arg == QStringLiteral("--threshold") || arg == QStringLiteral("--zoom") ||
                                arg == QStringLiteral("--at");
        if (takesValue) {
            if (i + 1 >= args.size())
                return usageError(arg + QStringLiteral(" needs a value"));
            const QString value = args[++i];
            bool ok = true;
            if (arg == QStringLiteral("-o")) {
                output = value;
            } else if (arg == QStringLiteral("--size")) {
                if (!materialFromItem(value))
                    return usageError(QStringLiteral("unknown size item ") + value);
                item = value;
            } else if (arg == QStringLiteral("--threshold")) {
                threshold = value.toInt(&ok);
                if (!ok || threshold < 0 || threshold > kThresholdMax)
                    return usageError(QStringLiteral("--threshold takes a whole number from 0 to 255"));
            } else if (arg == QStringLiteral("--zoom")) {
                zoom = value.toDouble(&ok);
                if (!ok || !(zoom >= 0.01 && zoom <= 100))
                    return usageError(QStringLiteral("--zoom takes a number from 0.01 to 100"));
            } else {
                const QStringList xy = value.split(QLatin1Char(','));
                bool okY = false;
                const double x = xy.value(0).toDouble(&ok), y = xy.value(1).toDouble(&okY);
                if (xy.size() != 2 || !ok || !okY || !std::isfinite(x) || !std::isfinite(y))
                    return usageError(QStringLiteral("--at takes X,Y"));
                at = QPointF(x, y);
            }
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return usageError(QStringLiteral("unknown option ") + arg);
        } else if (picturePath.isEmpty()) {
            picturePath = arg;
        } else {
            return usageError(QStringLiteral("one picture only"));
        }
    }
    if (picturePath.isEmpty())
        return usageError(QStringLiteral("no picture"));
    if (output.isEmpty())
        return usageError(QStringLiteral("no output file (-o)"));
    if (item.isEmpty())
        return usageError(QStringLiteral("no material size (--size)"));
    try {
        const QImage picture = readPicture(picturePath);
        SealDocument doc;
        buildEmptyDesign(doc, item);
        const int S = doc.side();
        const QPointF centre = at.value_or(QPointF(picture.width() / 2.0, picture.height() / 2.0));
        const PictureView view = placeInCircle(picture.size(), S, zoom, centre);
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
