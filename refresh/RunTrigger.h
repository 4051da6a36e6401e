#pragma once

#include <QString>

#include <optional>

// What started a refresh run.
enum class RunTrigger {
    Manual, // the user: 手动 or 立即刷新
    Scheduled, // the interval (or a click on the settings row, a tick at once)
    CatchUp, // a scheduled refresh missed while asleep or offline, made up afterwards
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
    }
    return {};
}

inline std::optional<RunTrigger> fromText(const QString &text)
{
    for (const RunTrigger trigger : { RunTrigger::Manual, RunTrigger::Scheduled, RunTrigger::CatchUp }) {
        if (RunTriggers::text(trigger) == text)
            return trigger;
    }
    return std::nullopt;
}

} // namespace RunTriggers
