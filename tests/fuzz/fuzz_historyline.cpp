// One line of the run history: a line read as a run writes back as a line that reads as
// the same run.
#include "FuzzInput.h"
#include "RunJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const std::optional<RunRecord> run = RunJournal::decode(fuzzBytes(data, size))) {
        const std::optional<RunRecord> again = RunJournal::decode(RunJournal::encode(*run));
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(again->started == run->started && again->trigger == run->trigger);
        FUZZ_CHECK(again->outcome == run->outcome && again->durationMs == run->durationMs);
        FUZZ_CHECK(again->answer == run->answer);
        FUZZ_CHECK(run->answer.size() <= 200 && run->durationMs >= 0);
    }
    return 0;
}
