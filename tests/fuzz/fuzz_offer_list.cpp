// The shop's list of materials on offer (Shift_JIS), and choosing among it.
#include "fuzz_support.h"
#include "shop/offer_list.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<MaterialOffer> offers = parseOfferList(fuzz::bytes(data, size));
    for (int selected : {-1, 0, 1, int(offers.size()) - 1, int(offers.size())}) {
        offerOnActivation(offers, selected, QStringLiteral("15"));
        offerOnActivation(offers, selected, QString());
    }
    return 0;
}
