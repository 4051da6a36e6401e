// The interval box's text: a number read prints back as the same number.
#include "FuzzInput.h"
#include "TimeOfDay.h"
#include "WholeNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);
    if (const std::optional<int> n = WholeNumber::parse(text)) {
        FUZZ_CHECK(WholeNumber::parse(QString::number(*n)) == n);
        if (const std::optional<int> ms = TimeOfDay::intervalForMinutes(*n))
            FUZZ_CHECK(*ms >= 0 && *ms <= TimeOfDay::MaxMinutes * TimeOfDay::MinuteMs);
    }
    return 0;
}
