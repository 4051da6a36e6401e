#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>

// The program's one clock. Two readings, because a laptop's clocks part ways:
// - the wall clock, what the user's clock shows: the schedule, the daily window and the
//   status are stated in it; it jumps ahead over a sleep and may be stepped back;
// - a steady clock that only goes forward and stops while the machine sleeps: the one
//   Qt's timers count on.
// Tests replace the readings.
class Clock {
public:
    static QDateTime now();
    // The wall clock in milliseconds since the epoch: no time zone is looked up for it.
    static qint64 wallMs();
    static qint64 steadyMs();
    // A moment as the program's files keep it: ISO 8601 with milliseconds and the offset
    // from UTC it was taken at ("2026-12-14T20:00:03.120+08:00").
    static QString stamp(const QDateTime &at);

    struct Source {
        std::function<QDateTime()> wall;
        std::function<qint64()> steady;
    };
    // Replaces the readings; a member left empty reads the system's, so an empty Source
    // gives the system's clock back.
    static void replace(Source source);
};
