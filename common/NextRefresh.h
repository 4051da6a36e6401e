#pragma once

#include <QDateTime>
#include <QTime>

#include <optional>

// When the scheduled refresh comes next: ticks come every `intervalMs` after `lastTick`
// (the moment the interval was last counted from), and a tick refreshes only when its
// time of day lies in the daily window [start, end] (whole seconds, no wrapping past
// midnight). The first tick after `now` that refreshes, or none: with no interval, with a
// window that contains nothing, or when no tick lands in the window within a year.
// Times of day are those of the date-times' own time zone, so a daylight-saving change
// moves the ticks' times of day as the wall clock moves.
namespace NextRefresh {

std::optional<QDateTime> after(
    const QDateTime &lastTick, qint64 intervalMs, const QTime &start, const QTime &end, const QDateTime &now);

} // namespace NextRefresh
