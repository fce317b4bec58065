/*
 * Orders a seal for a finished design from the shop. The design is read and checked locally first,
 * then the order page is fetched, its form fields are encoded, the page is saved, and the form is
 * posted. The order of these steps matters: a HankoError in one of them skips the rest, so the
 * order is sent only after everything before it has worked.
 */
#include <QFileInfo>

#include "cli/cli.h"
#include "cli/cli_arguments.h"
#include "cli/cli_commands.h"
#include "cli/cli_design.h"
#include "base/hanko_error.h"
#include "shop/offer_list.h"
#include "shop/order_page.h"
#include "shop/shop_endpoint.h"
#include "shop/shop_request.h"

namespace hanko::cli {

static const char *const kOrderUsage =
    "usage: hanko order DESIGN.png --material CODE [--shop URL] [--allow-empty]\n"
    "  writes the order page test.html and sends the order to the shop;\n"
    "  CODE is a material code of the shop's offer list (aka, tsuge, kokutan at the local shop);\n"
    "  a design with nothing drawn is refused unless --allow-empty is given\n";

int runOrder(const QStringList &args)
{
    QString design, material, shop;
    bool allowEmpty = false;
    ArgumentParser parser;
    parser.callUnknownArguments()
        .operand(&design)
        .flag({QStringLiteral("--allow-empty")}, &allowEmpty)
        .value({QStringLiteral("--material")}, &material)
        .value({QStringLiteral("--shop")}, &shop);
    const QString usage = QString::fromUtf8(kOrderUsage);
    if (const auto status = readArguments(parser, args, "order", usage))
        return *status;
    if (design.isEmpty())
        return usageError("order", usage, QStringLiteral("no design file given"));
    if (material.isEmpty())
        return usageError("order", usage, QStringLiteral("--material is required"));
    SealDocument doc;
    if (!readDesignFile("order", design, doc))
        return 1;
    // Stands before the endpoint is made, so a blank design is turned down without contacting the
    // shop.
    if (!allowEmpty && designIsEmpty(doc.design)) {
        err() << "hanko order: 図案が空です。空の図案を注文するには --allow-empty を付けてください\n";
        return 1;
    }
    try {
        std::unique_ptr<ShopEndpoint> endpoint =
            shop.isEmpty() ? std::make_unique<ShopEndpoint>() : std::make_unique<ShopEndpoint>(shopAddressesFor(shop));
        // One address serves both the page and the upload, so the form is posted to the shop that
        // supplied its fields.
        const QString base = endpoint->httpsBase();
        const OrderPage page = fetchOrderPage(doc.design, base, material);
        // The fields are checked before anything is written or sent.
        const QByteArray body = encodeShiftJisForm(orderFields(page, material));
        // Written before the form is sent, so the page is still there to look at if the post
        // throws.
        writeOrderPage(page.html, orderPagePath());
        const ShopAnswer answer = shopPostForm(orderUploadUrl(base), body);
        out() << "title: " << pageTitle(answerText(answer)) << '\n';
        // The number is optional in the answer: without one, only the title is printed and the
        // command still ends with 0.
        if (!answer.orderId.isEmpty())
            out() << "order: " << QString::fromLatin1(answer.orderId) << '\n';
    } catch (const HankoError &e) {
        err() << "hanko order: " << e.message() << '\n';
        return 1;
    }
    return 0;
}

} // namespace hanko::cli
