// The command line (one argument a line): a refusal says why; a schedule it takes is one the
// store keeps as it is (stored and read back, the same values).
#include "CommandLine.h"
#include "FuzzInput.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    QStringList arguments { QStringLiteral("kestrova-refresher") };
    arguments += fuzzText(data, size).split(QLatin1Char('\n'));
    const CommandLine::Parsed parsed = CommandLine::parse(arguments);
    if (parsed.action == CommandLine::Parsed::Action::Refuse) {
        FUZZ_CHECK(!parsed.error().isEmpty());
        return 0;
    }
    QHash<QString, QString> store;
    for (const auto &[key, text] : parsed.row.stored())
        store.insert(key->key(), text);
    const ScheduleSettings back
        = ScheduleSettings::fromStored([&store](const Settings::Key &key) { return store.value(key.key()); });
    FUZZ_CHECK(back == parsed.row);
    return 0;
}
