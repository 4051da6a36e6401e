#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// What started a refresh run.
enum class RunTrigger {
    Manual, // the user: 手动 or 立即刷新
    Scheduled, // the interval (or a click on the settings row, a tick at once)
    CatchUp, // a scheduled refresh missed while asleep or offline, made up afterwards
    ByHand, // the user's own login in the window (在窗口中登录…)
};

namespace RunTriggers {

// The trigger's words, as the run history shows them.
inline QString text(RunTrigger trigger)
{
    switch (trigger) {
    case RunTrigger::Manual:
        return QStringLiteral("手动");
    case RunTrigger::Scheduled:
        return QStringLiteral("定时");
    case RunTrigger::CatchUp:
        return QStringLiteral("补刷");
    case RunTrigger::ByHand:
        return QStringLiteral("手动登录");
    }
    return {};
}

// The trigger's identifier, as the run history stores it: it never changes with the words.
inline QString id(RunTrigger trigger)
{
    switch (trigger) {
    case RunTrigger::Manual:
        return QStringLiteral("manual");
    case RunTrigger::Scheduled:
        return QStringLiteral("scheduled");
    case RunTrigger::CatchUp:
        return QStringLiteral("catch-up");
    case RunTrigger::ByHand:
        return QStringLiteral("login-by-hand");
    }
    return {};
}

// The trigger of a stored identifier, or of the words that lines written before stored
// (never to be reworded here, whatever the history shows).
inline std::optional<RunTrigger> fromStored(const QString &stored)
{
    const RunTrigger triggers[] = { RunTrigger::Manual, RunTrigger::Scheduled, RunTrigger::CatchUp };
    const char16_t *earlierWords[] = { u"手动", u"定时", u"补刷" };
    for (int i = 0; i < 3; ++i) {
        if (RunTriggers::id(triggers[i]) == stored || stored == QStringView(earlierWords[i]))
            return triggers[i];
    }
    if (stored == RunTriggers::id(RunTrigger::ByHand))
        return RunTrigger::ByHand;
    return std::nullopt;
}

// The trigger as printed for a terminal (--history), in the user's language.
inline QString printed(RunTrigger trigger)
{
    switch (trigger) {
    case RunTrigger::Manual:
        return QCoreApplication::translate("RunTrigger", "manual");
    case RunTrigger::Scheduled:
        return QCoreApplication::translate("RunTrigger", "scheduled");
    case RunTrigger::CatchUp:
        return QCoreApplication::translate("RunTrigger", "catch-up");
    case RunTrigger::ByHand:
        return QCoreApplication::translate("RunTrigger", "login by hand");
    }
    return {};
}

} // namespace RunTriggers
