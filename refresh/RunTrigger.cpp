/*
 * Ties each trigger to its stored identifier and to its words for the window and the terminal, and
 * reads stored text back. Every lookup searches one constant table, so a new enumerator needs a
 * row there: without it, the three functions that return words or an identifier give an empty
 * string.
 */
#include "RunTrigger.h"

#include <QCoreApplication>

namespace {

struct Entry {
    RunTrigger trigger;
    const char *id; // as the history stores it; never changes
    const char16_t *earlier; // the words lines stored before identifiers (never reworded); or none
    const char16_t *text; // the history's words
    const char *printed; // for a terminal, translated
};

// clang-format off
const Entry Triggers[] = {
    { RunTrigger::Manual, "manual", u"手动", u"手动", QT_TRANSLATE_NOOP("RunTrigger", "manual") },
    { RunTrigger::Scheduled, "scheduled", u"定时", u"定时", QT_TRANSLATE_NOOP("RunTrigger", "scheduled") },
    { RunTrigger::CatchUp, "catch-up", u"补刷", u"补刷", QT_TRANSLATE_NOOP("RunTrigger", "catch-up") },
    { RunTrigger::ByHand, "login-by-hand", nullptr, u"手动登录", QT_TRANSLATE_NOOP("RunTrigger", "login by hand") },
};
// clang-format on

const Entry *entry(RunTrigger trigger)
{
    for (const Entry &e : Triggers) {
        if (e.trigger == trigger)
            return &e;
    }
    return nullptr;
}

} // namespace

namespace RunTriggers {

QString text(RunTrigger trigger)
{
    const Entry *e = entry(trigger);
    return e ? QString::fromUtf16(e->text) : QString();
}

QString id(RunTrigger trigger)
{
    const Entry *e = entry(trigger);
    return e ? QString::fromLatin1(e->id) : QString();
}

std::optional<RunTrigger> fromStored(const QString &stored)
{
    for (const Entry &e : Triggers) {
        // The null test comes first because ByHand has no earlier words to compare. Both "manual"
        // and "手动" give Manual, while "手动登录" matches no row and gives nullopt.
        if (stored == QLatin1String(e.id) || (e.earlier && stored == QStringView(e.earlier)))
            return e.trigger;
    }
    return std::nullopt;
}

QString printed(RunTrigger trigger)
{
    const Entry *e = entry(trigger);
    // The context must stay the one marked in the table, or no translation is found and the
    // English comes back.
    return e ? QCoreApplication::translate("RunTrigger", e->printed) : QString();
}

} // namespace RunTriggers
