#pragma once

#include <QString>

#include <optional>

// What started a refresh run.
enum class RunTrigger {
    Manual, // the user: 手动 or 立即刷新
    Scheduled, // the interval (or a click on the settings row, a tick at once)
    CatchUp, // a scheduled refresh missed while asleep or offline, made up afterwards
    ByHand, // the user's own login in the window (在窗口中登录…)
};

// Every trigger's words, kept in one table (RunTrigger.cpp).
namespace RunTriggers {

// The trigger's words, as the run history shows them.
QString text(RunTrigger trigger);
// The trigger's identifier, as the run history stores it: it never changes with the words.
QString id(RunTrigger trigger);
// The trigger of a stored identifier, or of the words that lines written before stored
// (never to be reworded, whatever the history shows).
std::optional<RunTrigger> fromStored(const QString &stored);
// The trigger as printed for a terminal (--history), in the user's language.
QString printed(RunTrigger trigger);

} // namespace RunTriggers
