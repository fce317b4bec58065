// A form body as the shop server receives it.
#include "fuzz_support.h"
#include "shop/form_fields.h"

using namespace hanko;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto fields = parseFormFields(fuzz::bytes(data, size));
    if (!fields)
        return 0;
    for (const auto &f : *fields)
        fieldValue(*fields, f.first);
    fieldValue(*fields, "sei");
    return 0;
}
