#pragma once

#include "RefreshDays.h"

#include <QDateTime>
#include <QTime>

#include <optional>

// When the scheduled refresh comes next. Times of day are those of the date-times' own
// time zone, so a daylight-saving change moves the ticks' times of day as the wall clock
// moves.
namespace NextRefresh {

// When a tick may refresh: its time of day lies in the daily window [start, end] (whole
// seconds, no wrapping past midnight) on a day that is on.
struct Window {
    QTime start = QTime(0, 0, 0);
    QTime end = QTime(23, 59, 59);
    RefreshDays days;

    bool contains(const QDateTime &t) const;
    // Whether any moment at all is in it.
    bool isEmpty() const;
};

// Ticks every `intervalMs` after `lastTick` (the moment the interval was last counted
// from): the first tick after `now` that lies in `window`, or none (no interval, an empty
// window, or none within a year). Worked out day by day, never tick by tick; a window no
// tick can ever land in is told at once.
std::optional<QDateTime> after(
    const QDateTime &lastTick, qint64 intervalMs, const Window &window, const QDateTime &now);

// A wait drawn anew (随机浮动): from `from`, the interval changed by `draw` (-1 to 1) times
// `spreadPercent` of it. Where that moment lies outside `window`, the tick goes to the
// first start of the window after it, plus a part of the spread from the same draw (never
// past that window's end): a drawn tick always lies in the window. None for an empty window
// or no interval.
std::optional<QDateTime> drawn(
    const QDateTime &from, qint64 intervalMs, int spreadPercent, double draw, const Window &window);

} // namespace NextRefresh
