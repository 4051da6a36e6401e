#include "NextRefresh.h"

#include "TimeOfDay.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace NextRefresh {

namespace {
    constexpr qint64 DayMs = 24LL * 3600 * 1000;

    // The first start of the window after `t` (or at it), on a day that is on.
    std::optional<QDateTime> nextStart(const Window &window, const QDateTime &t)
    {
        const QTime start = TimeOfDay::wholeSeconds(window.start);
        for (int d = 0; d <= 8; ++d) {
            const QDate day = t.date().addDays(d);
            if (!window.days.contains(day))
                continue;
            const QDateTime candidate(day, start, t.timeZone());
            if (candidate >= t)
                return candidate;
        }
        return std::nullopt;
    }
} // namespace

bool Window::contains(const QDateTime &t) const
{
    return days.contains(t.date()) && TimeOfDay::inDailyWindow(t.time(), start, end);
}

bool Window::isEmpty() const
{
    return days.isEmpty() || TimeOfDay::wholeSeconds(start) > TimeOfDay::wholeSeconds(end);
}

std::optional<QDateTime> after(const QDateTime &lastTick, qint64 intervalMs, const Window &window, const QDateTime &now)
{
    if (intervalMs <= 0 || !lastTick.isValid() || window.isEmpty())
        return std::nullopt;
    // The first tick after now.
    const qint64 elapsed = lastTick.msecsTo(now);
    const qint64 steps = elapsed < 0 ? 1 : elapsed / intervalMs + 1;
    const QDateTime limit = now.addDays(366);
    for (QDateTime tick = lastTick.addMSecs(steps * intervalMs); tick <= limit; tick = tick.addMSecs(intervalMs)) {
        if (window.contains(tick))
            return tick;
        // Outside the window (before its start, past its end, a day that is off): with
        // short intervals, skip ahead to the window's next start.
        if (intervalMs < DayMs) {
            const std::optional<QDateTime> next = nextStart(window, tick.addSecs(1));
            if (!next)
                return std::nullopt;
            // Never past a tick in it: where the clocks go back, the window's start comes
            // twice, and the date-time names the later one; no zone moves by three hours.
            const qint64 skip = tick.msecsTo(next->addSecs(-3 * 3600)) / intervalMs;
            if (skip > 1)
                tick = tick.addMSecs((skip - 1) * intervalMs);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> drawn(
    const QDateTime &from, qint64 intervalMs, int spreadPercent, double draw, const Window &window)
{
    if (intervalMs <= 0 || !from.isValid() || window.isEmpty())
        return std::nullopt;
    const double spread = std::clamp(spreadPercent, 0, 100) / 100.0;
    draw = std::clamp(draw, -1.0, 1.0);
    const QDateTime tick = from.addMSecs(std::llround(double(intervalMs) * (1.0 + spread * draw)));
    if (window.contains(tick))
        return tick;
    const std::optional<QDateTime> start = nextStart(window, tick);
    if (!start)
        return std::nullopt;
    // Into the window by a part of the spread, so that the first refresh of a day does not
    // come at the same second every day either.
    const qint64 open = TimeOfDay::wholeSeconds(window.start).msecsTo(TimeOfDay::wholeSeconds(window.end));
    const qint64 into = std::llround(double(intervalMs) * spread * (1.0 + draw) / 2.0);
    return start->addMSecs(std::min(into, open));
}

} // namespace NextRefresh
