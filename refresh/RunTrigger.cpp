#include "RunTrigger.h"

#include "WordTable.h"

#include <iterator>

namespace {

// The history's words for each trigger.
using Entry = WordEntry<RunTrigger>;

// clang-format off
const Entry Triggers[] = {
    { RunTrigger::Manual, "manual", u"手动", u"手动", QT_TRANSLATE_NOOP("RunTrigger", "manual") },
    { RunTrigger::Scheduled, "scheduled", u"定时", u"定时", QT_TRANSLATE_NOOP("RunTrigger", "scheduled") },
    { RunTrigger::CatchUp, "catch-up", u"补刷", u"补刷", QT_TRANSLATE_NOOP("RunTrigger", "catch-up") },
    { RunTrigger::ByHand, "login-by-hand", nullptr, u"手动登录", QT_TRANSLATE_NOOP("RunTrigger", "login by hand") },
};
// clang-format on

constexpr char Context[] = "RunTrigger";
constexpr WordTable<Entry, std::size(Triggers), Context> Table(Triggers);

} // namespace

namespace RunTriggers {

KESTROVA_WORD_TABLE_CALLS(RunTrigger, Table)

} // namespace RunTriggers
