#pragma once

#include "RefreshDays.h"
#include "Settings.h"
#include "TimeOfDay.h"

#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <utility>

// The schedule the user sets: the settings row (the interval, the daily window, 隐蔽 and
// 培训频道), the days (刷新日) and the spread (随机浮动), with their limits and the values a
// first start begins with. Each value is given or not: the command line gives some, the
// store those once set; over the defaults every one is given. The command line parses into
// it, the store keeps it, and the main window and the schedule start from it.
struct ScheduleSettings {
    // Every interval in minutes the settings row can hold, as a timer can; 0 stops the
    // scheduled refreshes.
    static constexpr int MaxIntervalMinutes = TimeOfDay::MaxMinutes;
    // The interval arrows' range (the box itself takes any interval).
    static constexpr int ArrowsMinMinutes = 1;
    static constexpr int ArrowsMaxMinutes = 6000;
    // The spread of each wait, in percent of the interval.
    static constexpr int MaxSpreadPercent = 50;

    std::optional<int> intervalMinutes;
    std::optional<QTime> start;
    std::optional<QTime> end;
    std::optional<bool> hidden;
    std::optional<bool> training;
    std::optional<RefreshDays> days;
    std::optional<int> spreadPercent;

    // What a first start begins with, every value given: 10 minutes, 08:30 to 17:30,
    // neither box ticked, every day, no spread.
    static ScheduleSettings defaults();
    // These values over `base`: what is given here wins.
    ScheduleSettings over(const ScheduleSettings &base) const;
    bool operator==(const ScheduleSettings &) const = default;

    static bool isInterval(int minutes) { return minutes >= 0 && minutes <= MaxIntervalMinutes; }
    static bool isSpread(int percent) { return percent >= 0 && percent <= MaxSpreadPercent; }

    // The given values as the store holds them: each one's key and text.
    QList<std::pair<const Settings::Key *, QString>> stored() const;
    // What a store holds (`read` gives a key's text, "" for none); a value that cannot be
    // read, or lies outside its limits, is not given.
    static ScheduleSettings fromStored(const std::function<QString(const Settings::Key &)> &read);
};
