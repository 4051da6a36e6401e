#pragma once

#include "NextRefresh.h"
#include "RefreshDays.h"
#include "RunOutcome.h"
#include "RunTrigger.h"

#include <QDateTime>
#include <QNetworkInformation>
#include <QObject>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

class TTimer;
class WallClockWatch;

// The truth of the scheduled refresh. The main window's interval timer counts on a clock
// that stops while the machine sleeps; the schedule is stated in the wall clock the user
// reads. This keeps the two together:
// - each tick is due at a wall-clock moment; when the wall clock jumps against the steady
//   one (a sleep, seen through the system's wake signal or its word that the clock moved,
//   or noticed here by itself where the system says nothing; a clock set forward), the
//   timer is armed again for the time really left;
// - a due time that passed meanwhile gives one catch-up refresh a settling time later (so
//   that the network is back), never a second one for the same due time;
// - a backward step of the clock (an NTP correction) neither fires a tick before its due
//   time nor leaves more than one interval to the next;
// - a tick refreshes only inside the daily window [start, end], on a day that is on;
// - with a spread (随机浮动), each wait is drawn anew within interval × (1 ± spread), and a
//   drawn tick always lies in the daily window on a day that is on (NextRefresh::drawn);
// - while paused (暂停), no tick refreshes and none is recorded, until the pause ends;
// - a scheduled tick while the network is disconnected opens no window: its outcome is
//   Offline, and one catch-up comes a settling time after the network is back;
// - the next refresh the status shows comes from the same due time as the tick.
class RefreshSchedule : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int settleMs = 20000; // from a wake or the network's return to the catch-up
        int clockCheckMs = 5000; // how often the clocks are compared
        // ... where the system tells of every jump: only for the clocks' slightly different
        // rates, so that they never add up to a jump.
        int announcedCheckMs = 600000;
        int jumpToleranceMs = 2000; // a smaller difference is no jump
    };

    explicit RefreshSchedule(TTimer &timer, QObject *parent = nullptr);
    ~RefreshSchedule() override;

    // The settling time and the clock checks (tests shorten them).
    void setTiming(Timing timing);
    void setDailyWindow(const QTime &start, const QTime &end);
    void setDays(const RefreshDays &days);
    RefreshDays days() const { return m_window.days; }
    const NextRefresh::Window &window() const { return m_window; }
    // Now lies in the daily window, on a day that is on.
    bool inDailyWindow() const;
    // The spread of each wait, in percent of the interval (0 to
    // ScheduleSettings::MaxSpreadPercent); `draw` gives numbers
    // from -1 to 1 (tests give their own; random by default).
    void setSpread(int percent);
    int spread() const { return m_spread; }
    void setDraw(std::function<double()> draw) { m_draw = std::move(draw); }
    // Paused until `until` (an invalid time ends the pause at once).
    void pauseUntil(const QDateTime &until);
    // The end of the pause, while one lasts.
    std::optional<QDateTime> pausedUntil() const;
    // The timer's interval (the settings row's minutes), with the timer's own restart rules.
    void setInterval(int ms);

    // Timer1 ticked: the run to make now, if any (none when the tick came early by the
    // wall clock, fell due during a sleep, falls outside the daily window or finds the
    // network disconnected).
    std::optional<RunTrigger> ticked();

    // The next refresh that will run, if one will (none when the timer is stopped or no
    // tick lands in the daily window).
    std::optional<QDateTime> nextRefresh() const;
    bool stopped() const;
    bool catchUpPending() const { return m_catchUpPending; }

    // Follows the system's network reachability, where a backend for it loads.
    void watchNetwork();
    // Follows the system's word that the wall clock moved. Where it tells of every move,
    // the clocks are compared only now and then; elsewhere every clockCheckMs.
    void watchClock(std::unique_ptr<WallClockWatch> watch);

public Q_SLOTS:
    // The system says the machine woke up.
    void wokeUp();
    // Compares the wall clock with the steady one, and realigns after a jump.
    void checkClock();
    // The network's reachability changed.
    void setReachability(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    // The next refresh may have changed.
    void changed();
    // A tick opened no window, with the outcome the status shows.
    void skipped(RunOutcome outcome);

private:
    // How far the wall clock moved beyond the steady one since the last look.
    qint64 measureJump();
    void realign(bool forward);
    // Arms the next tick for `due`, or an interval from now where that is sooner.
    void armFor(QDateTime due);
    void armCatchUp();
    // With a spread: the next tick drawn from `from`.
    void armDrawn(const QDateTime &from);
    void redraw();
    void startClockChecks();

    TTimer &m_timer;
    Timing m_timing;
    TTimer *m_clockCheck = nullptr;
    std::unique_ptr<WallClockWatch> m_clockWatch;
    NextRefresh::Window m_window;
    int m_spread = 0;
    std::function<double()> m_draw;
    QDateTime m_pausedUntil;
    qint64 m_lastWallMs = 0;
    qint64 m_lastSteady = 0;
    bool m_catchUpPending = false;
    bool m_missedOffline = false;
    QNetworkInformation::Reachability m_reachability = QNetworkInformation::Reachability::Unknown;
};
