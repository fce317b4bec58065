#include "cli/cli.h"
#include "cli/cli_commands.h"
#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shop/shop_endpoint.h"
#include "document/design_file.h"
#include "sources/name_design.h"

namespace hanko::cli {

static void printUsage(QTextStream &to)
{
    to << "usage: hanko new --size ITEM [--sei TEXT] [--mei TEXT] [--typeface NAME] [--direction NAME]"
          " [--shop URL] -o DESIGN.png\n"
          "  ITEM: " << materialItems().join(QLatin1Char(' ')) << "\n"
          "  NAME (typeface): " << typefaceItems().join(QLatin1Char(' ')) << "\n"
          "  NAME (direction): " << directionItems().join(QLatin1Char(' ')) << "\n";
}

static int usage(const QString &why)
{
    err() << "hanko new: " << why << "\n";
    printUsage(err());
    return 2;
}

int runNew(const QStringList &args)
{
    NameRequest r;
    r.sizeItem.clear();
    QString output, shop;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        auto value = [&] { return args.at(++i); };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printUsage(out());
            return 0;
        }
        if (!hasValue && a.startsWith(QLatin1Char('-')))
            return usage(QStringLiteral("%1 needs a value").arg(a));
        if (a == QLatin1String("--size"))
            r.sizeItem = value();
        else if (a == QLatin1String("--sei"))
            r.sei = value();
        else if (a == QLatin1String("--mei"))
            r.mei = value();
        else if (a == QLatin1String("--typeface")) {
            r.typeface = static_cast<int>(typefaceItems().indexOf(value()));
            if (r.typeface < 0)
                return usage(QStringLiteral("unknown typeface %1").arg(args.at(i)));
        } else if (a == QLatin1String("--direction")) {
            r.direction = static_cast<int>(directionItems().indexOf(value()));
            if (r.direction < 0)
                return usage(QStringLiteral("unknown direction %1").arg(args.at(i)));
        } else if (a == QLatin1String("--shop"))
            shop = value();
        else if (a == QLatin1String("-o") || a == QLatin1String("--output"))
            output = value();
        else
            return usage(QStringLiteral("unknown argument %1").arg(a));
    }
    if (r.sizeItem.isEmpty())
        return usage(QStringLiteral("--size is required"));
    if (!materialFromItem(r.sizeItem))
        return usage(QStringLiteral("unknown size %1").arg(r.sizeItem));
    if (output.isEmpty())
        return usage(QStringLiteral("-o is required"));
    try {
        std::unique_ptr<ShopEndpoint> endpoint =
            shop.isEmpty() ? std::make_unique<ShopEndpoint>() : std::make_unique<ShopEndpoint>(shopAddressesFor(shop));
        SealDocument doc;
        QString failure;
        const auto outcome = newNameDesign(doc, r, [&] { return endpoint->httpBase(); },
                                           [&](const QByteArray &url) {
                                               WebImage w = ReadImageFromWeb(url);
                                               if (w.status == WebImage::RequestFailed)
                                                   failure = QString::fromUtf8(url) + QStringLiteral(": ") + w.detail;
                                               return w;
                                           });
        if (outcome == NameDesignOutcome::ImageNotFound) {
            err() << "hanko new: Image not found (" << failure << ")\n";
            return 1;
        }
        writeImageAtomically(doc.design.bitmap, output);
    } catch (const HankoError &e) {
        err() << "hanko new: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
