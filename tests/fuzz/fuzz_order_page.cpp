// The shop's form part and pages: their controls, the fields an order posts,
// and a page's title.
#include "base/hanko_error.h"
#include "fuzz_support.h"
#include "shop/order_page.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // The shop's pages come as Shift_JIS or UTF-8; either reading must hold.
    const QString html = size % 2 ? QString::fromUtf8(input) : QString::fromLatin1(input);
    pageTitle(html);
    const QList<FormControl> controls = formPartControls(html);
    OrderPage page;
    page.formPart = html;
    page.designText = "0";
    page.width = page.height = 200;
    QString sozai;
    if (!controls.isEmpty() && !controls.first().choices.isEmpty())
        sozai = controls.first().choices.last();
    try {
        encodeShiftJisForm(orderFields(page, sozai));
    } catch (const HankoError &) {
    }
    return 0;
}
