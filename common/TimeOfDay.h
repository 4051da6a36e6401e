#pragma once

#include <QTime>

#include <optional>

// The number rules of the scheduled refresh (the time itself comes from Clock).
namespace TimeOfDay {

// The time of day at whole seconds.
QTime wholeSeconds(const QTime &t);
// True when `t` lies in [start, end], all at whole seconds. A window whose start is later
// than its end contains nothing: it never wraps past midnight.
bool inDailyWindow(const QTime &t, const QTime &start, const QTime &end);

// The timer interval for `minutes`: minutes * 60000, clamped to the largest whole number
// of minutes that fits a 32-bit millisecond interval. Negative minutes have none.
std::optional<int> intervalForMinutes(int minutes);

inline constexpr int MinuteMs = 60000;
// The one range of the interval, in minutes: 0 (stopped) to the most a 32-bit millisecond
// interval holds (35791 * 60000 <= 2^31 - 1).
inline constexpr int MaxMinutes = 35791;

} // namespace TimeOfDay
