#include "NextRefresh.h"

#include "TimeOfDay.h"

#include <QTimeZone>

namespace NextRefresh {

std::optional<QDateTime> after(
    const QDateTime &lastTick, qint64 intervalMs, const QTime &start, const QTime &end, const QDateTime &now)
{
    if (intervalMs <= 0 || !lastTick.isValid() || TimeOfDay::wholeSeconds(start) > TimeOfDay::wholeSeconds(end))
        return std::nullopt;
    // The first tick after now.
    const qint64 elapsed = lastTick.msecsTo(now);
    const qint64 steps = elapsed < 0 ? 1 : elapsed / intervalMs + 1;
    const QDateTime limit = now.addDays(366);
    for (QDateTime tick = lastTick.addMSecs(steps * intervalMs); tick <= limit; tick = tick.addMSecs(intervalMs)) {
        if (TimeOfDay::inDailyWindow(tick.time(), start, end))
            return tick;
        // Outside the window (before its start, or past its end): with short intervals,
        // skip ahead to the window's next start.
        if (intervalMs < 24LL * 3600 * 1000) {
            const QDate day = tick.time() < start ? tick.date() : tick.date().addDays(1);
            const QDateTime next(day, start, tick.timeZone());
            const qint64 skip = tick.msecsTo(next) / intervalMs;
            if (skip > 1)
                tick = tick.addMSecs((skip - 1) * intervalMs);
        }
    }
    return std::nullopt;
}

} // namespace NextRefresh
