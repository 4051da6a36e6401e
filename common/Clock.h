#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>

// The program's one clock. Three readings, because a laptop's clocks part ways:
// - the wall clock, what the user's clock shows: the schedule, the daily window and the
//   status are stated in it; it jumps ahead over a sleep and may be stepped back;
// - a steady clock that only goes forward and stops while the machine sleeps: the one
//   Qt's timers count on;
// - a clock that only goes forward and goes on while the machine sleeps: for spans that
//   must hold whatever the wall clock does (the hour a refused login waits).
// Tests replace the readings.
class Clock {
public:
    static QDateTime now();
    // The wall clock in milliseconds since the epoch: no time zone is looked up for it.
    static qint64 wallMs();
    static QTime timeOfDay() { return now().time(); }
    static qint64 steadyMs();
    static qint64 sinceBootMs();
    // What tells this boot of the machine from others ("" where the system has nothing
    // for it): readings of sinceBootMs() compare only within one boot.
    static QString bootId();

    struct Source {
        std::function<QDateTime()> wall;
        std::function<qint64()> steady;
        std::function<qint64()> boot;
        std::function<QString()> bootId;
    };
    // Replaces the readings; a member left empty reads the system's, so an empty Source
    // gives the system's clock back.
    static void replace(Source source);

private:
    // The system's clock that goes on through sleep (a platform file).
    static qint64 systemSinceBootMs();
    static QString systemBootId();
};
