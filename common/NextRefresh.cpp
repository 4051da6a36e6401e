#include "NextRefresh.h"

#include "TimeOfDay.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numeric>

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

namespace {
    qint64 ceilDiv(qint64 a, qint64 b)
    {
        return a >= 0 ? (a + b - 1) / b : -((-a) / b);
    }

    // Whether ticks every `intervalMs` from `lastTick` can ever lie in the window's times of
    // day: their times of day keep one remainder modulo gcd(interval, a day), and a daylight-
    // saving shift (30 min or a whole hour) leaves it where the gcd divides 30 min. False
    // only when it is certain that none ever does.
    bool mayLand(const QDateTime &lastTick, qint64 intervalMs, const Window &window)
    {
        const qint64 g = std::gcd(intervalMs, DayMs);
        if (1800000 % g != 0 && lastTick.timeZone().hasTransitions())
            return true; // a shift may move the remainder: the days tell
        const qint64 r = lastTick.time().msecsSinceStartOfDay() % g;
        const qint64 from = TimeOfDay::wholeSeconds(window.start).msecsSinceStartOfDay();
        const qint64 to = TimeOfDay::wholeSeconds(window.end).msecsSinceStartOfDay() + 999;
        const qint64 first = from + (((r - from) % g) + g) % g;
        return first <= to;
    }
} // namespace

std::optional<QDateTime> after(const QDateTime &lastTick, qint64 intervalMs, const Window &window, const QDateTime &now)
{
    if (intervalMs <= 0 || !lastTick.isValid() || !now.isValid() || window.isEmpty())
        return std::nullopt;
    if (!mayLand(lastTick, intervalMs, window))
        return std::nullopt;
    // The ticks counted: the first after now (one interval on, where the last lies ahead).
    const qint64 elapsed = lastTick.msecsTo(now);
    const qint64 firstStep = elapsed < 0 ? 1 : elapsed / intervalMs + 1;
    const QTimeZone zone = now.timeZone();
    const QTime start = TimeOfDay::wholeSeconds(window.start);
    const QTime end = TimeOfDay::wholeSeconds(window.end);
    // Day by day, for a year: the first tick in that day's window.
    QDateTime dayStart(now.date(), QTime(0, 0), zone);
    for (int d = 0; d <= 366; ++d) {
        const QDate day = now.date().addDays(d);
        const QDateTime nextDay(day.addDays(1), QTime(0, 0), zone);
        if (window.days.contains(day)) {
            const auto tickAt = [&](qint64 step) { return lastTick.addMSecs(step * intervalMs); };
            if (dayStart.offsetFromUtc() != nextDay.offsetFromUtc()) {
                // The clocks change this day: every tick of it is looked at.
                qint64 step = std::max(firstStep, ceilDiv(lastTick.msecsTo(dayStart), intervalMs));
                for (QDateTime tick = tickAt(step); tick < nextDay; tick = tickAt(++step)) {
                    if (window.contains(tick))
                        return tick;
                }
            } else {
                const QDateTime open(day, start, zone);
                const QDateTime close = QDateTime(day, end, zone).addMSecs(999);
                const qint64 step = std::max(firstStep, ceilDiv(lastTick.msecsTo(open), intervalMs));
                const QDateTime tick = tickAt(step);
                if (tick <= close && window.contains(tick))
                    return tick;
            }
        }
        dayStart = nextDay;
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
