// The command line (one argument a line): a row it takes prints back as options that give
// the same row.
#include "CommandLine.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    QStringList arguments { QStringLiteral("kestrova-refresher") };
    arguments += fuzzText(data, size).split(QLatin1Char('\n'));
    const CommandLine::Parsed parsed = CommandLine::parse(arguments);
    if (parsed.action == CommandLine::Parsed::Action::Refuse) {
        FUZZ_CHECK(!parsed.error.isEmpty());
        return 0;
    }
    const CommandLine::Parsed again
        = CommandLine::parse(QStringList { QStringLiteral("kestrova-refresher") } + parsed.row.arguments());
    FUZZ_CHECK(again.action == CommandLine::Parsed::Action::Run);
    FUZZ_CHECK(again.row.intervalMinutes == parsed.row.intervalMinutes);
    FUZZ_CHECK(again.row.start == parsed.row.start && again.row.end == parsed.row.end);
    FUZZ_CHECK(again.row.days == parsed.row.days && again.row.spreadPercent == parsed.row.spreadPercent);
    FUZZ_CHECK(bool(again.row.hidden) == bool(parsed.row.hidden));
    return 0;
}
