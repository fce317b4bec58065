/*
 * Makes a design from a name and saves it as an image. The options fill a NameRequest, which
 * newNameDesign() turns into a picture through two callbacks: one gives the shop's address, the
 * other fetches an image and remembers why a request failed. The size is checked before the shop
 * endpoint is made, and the output is written only if the images were found.
 */
#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "base/hanko_error.h"
#include "document/material_size.h"
#include "shop/shop_endpoint.h"
#include "document/design_file.h"
#include "sources/name_design.h"

namespace hanko::cli {

// Built at run time from the same item lists that runNew() looks names up in, so an item added to
// a list is both accepted and shown in the help.
static QString usageText()
{
    return QStringLiteral("usage: hanko new --size ITEM [--sei TEXT] [--mei TEXT] [--typeface NAME] [--direction NAME]"
                          " [--shop URL] -o DESIGN.png\n"
                          "  ITEM: ")
           + materialItems().join(QLatin1Char(' ')) + QStringLiteral("\n  NAME (typeface): ")
           + typefaceItems().join(QLatin1Char(' ')) + QStringLiteral("\n  NAME (direction): ")
           + directionItems().join(QLatin1Char(' ')) + QStringLiteral("\n");
}

int runNew(const QStringList &args)
{
    NameRequest r;
    // Drops any size that NameRequest starts with, so that an empty sizeItem means --size was not
    // given.
    r.sizeItem.clear();
    QString output, shop;
    // An item list's index, or a refusal naming the value.
    auto itemOf = [](const QStringList &items, int *index, const char *what) {
        // Captures by value because the closure outlives this call; index is a pointer and still
        // reaches the field in r. The third item of a list stores 2; a name not in the list stores
        // -1 and is refused, which ends the command before r is used.
        return [=](const QString &value) -> QString {
            *index = static_cast<int>(items.indexOf(value));
            return *index < 0 ? QStringLiteral("unknown %1 %2").arg(QLatin1String(what), value) : QString();
        };
    };
    ArgumentParser parser;
    parser.callUnknownArguments()
        .value({QStringLiteral("--size")}, &r.sizeItem)
        .value({QStringLiteral("--sei")}, &r.sei)
        .value({QStringLiteral("--mei")}, &r.mei)
        .value({QStringLiteral("--typeface")}, itemOf(typefaceItems(), &r.typeface, "typeface"))
        .value({QStringLiteral("--direction")}, itemOf(directionItems(), &r.direction, "direction"))
        .value({QStringLiteral("--shop")}, &shop)
        .value({QStringLiteral("-o"), QStringLiteral("--output")}, &output);
    const QString usage = usageText();
    if (const auto status = readArguments(parser, args, "new", usage))
        return *status;
    // Shadows the function of the same name to fill in the command and usage; the cli:: inside is
    // needed to reach that function instead of this lambda.
    auto usageError = [&](const QString &why) { return cli::usageError("new", usage, why); };
    if (r.sizeItem.isEmpty())
        return usageError(QStringLiteral("--size is required"));
    if (!materialFromItem(r.sizeItem))
        return usageError(QStringLiteral("unknown size %1").arg(r.sizeItem));
    if (output.isEmpty())
        return usageError(QStringLiteral("-o is required"));
    try {
        // Held outside the callbacks, since they ask it for its address while newNameDesign()
        // runs.
        std::unique_ptr<ShopEndpoint> endpoint =
            shop.isEmpty() ? std::make_unique<ShopEndpoint>() : std::make_unique<ShopEndpoint>(shopAddressesFor(shop));
        SealDocument doc;
        QString failure;
        const auto outcome = newNameDesign(doc, r, [&] { return endpoint->httpBase(); },
                                           [&](const QByteArray &url) {
                                               // Only a failed request leaves a text here, and a
                                               // later failure replaces an earlier one; the image
                                               // itself is returned whatever its status.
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
