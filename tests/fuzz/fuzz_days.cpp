// The days list (--days, the Days setting): what is read prints back as a list that reads
// the same.
#include "FuzzInput.h"
#include "RefreshDays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const std::optional<RefreshDays> days = RefreshDays::parse(fuzzText(data, size))) {
        const QString shown = days->toString();
        FUZZ_CHECK(!days->isEmpty());
        FUZZ_CHECK(RefreshDays::parse(shown) == days);
    }
    return 0;
}
