#include "RefreshSchedule.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "NextRefresh.h"
#include "ScheduleSettings.h"
#include "TTimer.h"
#include "TimeOfDay.h"
#include "WallClockWatch.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace {
QString shown(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

RefreshSchedule::RefreshSchedule(TTimer &timer, QObject *parent)
    : QObject(parent)
    , m_timer(timer)
    , m_lastWallMs(Clock::wallMs())
    , m_lastSteady(Clock::steadyMs())
{
    // Where nobody tells of a sleep or a clock set, it shows here as a jump.
    m_clockCheck = new TTimer(0, false, this);
    connect(m_clockCheck, &TTimer::OnTimer, this, &RefreshSchedule::checkClock);
    startClockChecks();
}

RefreshSchedule::~RefreshSchedule() = default;

void RefreshSchedule::setTiming(Timing timing)
{
    m_timing = timing;
    startClockChecks();
}

void RefreshSchedule::watchClock(std::unique_ptr<WallClockWatch> watch)
{
    m_clockWatch = std::move(watch);
    if (m_clockWatch)
        connect(m_clockWatch.get(), &WallClockWatch::changed, this, [this] {
            qCDebug(lcRefresh) << "the system says the wall clock moved";
            checkClock();
        });
    startClockChecks();
}

void RefreshSchedule::startClockChecks()
{
    const bool announced = m_clockWatch && m_clockWatch->announcesChanges();
    const int interval = announced ? m_timing.announcedCheckMs : m_timing.clockCheckMs;
    if (m_clockCheck->isCounting() && m_clockCheck->Interval() == interval)
        return;
    m_clockCheck->setInterval(interval);
    m_clockCheck->start();
    qCDebug(lcRefresh).noquote() << (announced ? QStringLiteral("the system tells of clock changes; the clocks "
                                                                "are compared every %1 s")
                                               : QStringLiteral("the clocks are compared every %1 s"))
                                        .arg(interval / 1000);
}

void RefreshSchedule::setDailyWindow(const QTime &start, const QTime &end)
{
    if (start == m_window.start && end == m_window.end)
        return;
    m_window.start = start;
    m_window.end = end;
    redraw();
    Q_EMIT changed();
}

void RefreshSchedule::setDays(const RefreshDays &days)
{
    if (days == m_window.days)
        return;
    m_window.days = days;
    redraw();
    Q_EMIT changed();
}

void RefreshSchedule::setSpread(int percent)
{
    percent = std::clamp(percent, 0, ScheduleSettings::MaxSpreadPercent);
    if (percent == m_spread)
        return;
    m_spread = percent;
    // The wait under way is drawn again, from now.
    if (!stopped()) {
        if (m_spread > 0)
            armDrawn(Clock::now());
        else
            armFor(Clock::now().addMSecs(m_timer.Interval()));
    }
    Q_EMIT changed();
}

void RefreshSchedule::pauseUntil(const QDateTime &until)
{
    m_pausedUntil = until;
    redraw();
    qCDebug(lcRefresh).noquote() << (until.isValid() ? QStringLiteral("paused until %1").arg(shown(until))
                                                     : QStringLiteral("not paused"));
    Q_EMIT changed();
}

std::optional<QDateTime> RefreshSchedule::pausedUntil() const
{
    if (!m_pausedUntil.isValid() || m_pausedUntil <= Clock::now())
        return std::nullopt;
    return m_pausedUntil;
}

void RefreshSchedule::redraw()
{
    // A drawn tick is drawn again, from now, under the rules as they are now: one drawn
    // under other days or another window (a day off that is on again) is not kept.
    if (m_spread > 0 && !stopped() && !m_catchUpPending)
        armDrawn(Clock::now());
}

void RefreshSchedule::armDrawn(const QDateTime &from)
{
    const double draw = m_draw ? m_draw() : QRandomGenerator::global()->bounded(2.0) - 1.0;
    const std::optional<QDateTime> due = NextRefresh::drawn(from, m_timer.Interval(), m_spread, draw, m_window);
    if (!due)
        return; // no day or time is in the window: the interval ticks on, and refreshes nothing
    m_timer.armAt(*due);
    qCDebug(lcRefresh).noquote() << QStringLiteral("next scheduled tick at %1 (drawn)").arg(shown(*due));
    Q_EMIT changed();
}

void RefreshSchedule::setInterval(int ms)
{
    // A new interval counts anew from now: a catch-up that was waiting is not due any more.
    const bool changedInterval = ms != m_timer.Interval();
    if (changedInterval)
        m_catchUpPending = false;
    m_timer.setInterval(ms);
    if (changedInterval && m_spread > 0 && !stopped())
        armDrawn(Clock::now());
    if (!stopped())
        qCDebug(lcRefresh).noquote() << QStringLiteral("next scheduled tick at %1").arg(shown(m_timer.dueAt()));
    Q_EMIT changed();
}

bool RefreshSchedule::inDailyWindow() const
{
    return m_window.contains(Clock::now());
}

bool RefreshSchedule::stopped() const
{
    return !m_timer.isCounting();
}

std::optional<QDateTime> RefreshSchedule::nextRefresh() const
{
    if (stopped())
        return std::nullopt;
    const QDateTime due = m_timer.dueAt();
    // With a spread, the tick drawn (always in the window).
    if (m_spread > 0 && m_window.contains(due))
        return due;
    // The ticks come at the due time, then every interval from it.
    const qint64 interval = m_timer.Interval();
    return NextRefresh::after(due.addMSecs(-interval), interval, m_window, Clock::now());
}

qint64 RefreshSchedule::measureJump()
{
    const qint64 wall = Clock::wallMs();
    const qint64 steady = Clock::steadyMs();
    const qint64 jump = (wall - m_lastWallMs) - (steady - m_lastSteady);
    m_lastWallMs = wall;
    m_lastSteady = steady;
    return std::llabs(jump) > m_timing.jumpToleranceMs ? jump : 0;
}

void RefreshSchedule::checkClock()
{
    const qint64 jump = measureJump();
    if (jump == 0)
        return;
    qCDebug(lcRefresh) << "the wall clock jumped by" << jump / 1000 << "s against the steady clock";
    realign(jump > 0);
}

void RefreshSchedule::wokeUp()
{
    measureJump();
    qCDebug(lcRefresh) << "woke up";
    realign(true);
}

void RefreshSchedule::realign(bool forward)
{
    if (stopped())
        return;
    const QDateTime due = m_timer.dueAt();
    if (forward && due <= Clock::now()) {
        // Due while asleep (or skipped over by the clock): made up once, a little later.
        qCDebug(lcRefresh).noquote() << QStringLiteral("the refresh due at %1 passed meanwhile").arg(shown(due));
        armCatchUp();
        return;
    }
    armFor(due);
}

void RefreshSchedule::armFor(QDateTime due)
{
    // Never more than one interval from now (a catch-up: its settling time; with a spread,
    // the longest wait), so that a clock stepped back skips no tick and delays no catch-up.
    const qint64 longest
        = m_catchUpPending ? m_timing.settleMs : m_timer.Interval() + qint64(m_timer.Interval()) * m_spread / 100;
    const QDateTime latest = Clock::now().addMSecs(longest);
    if (due > latest)
        due = latest;
    m_timer.armAt(due);
    qCDebug(lcRefresh).noquote() << QStringLiteral("next scheduled tick at %1").arg(shown(due));
    Q_EMIT changed();
}

void RefreshSchedule::armCatchUp()
{
    m_catchUpPending = true;
    const QDateTime due = Clock::now().addMSecs(m_timing.settleMs);
    m_timer.armAt(due);
    qCDebug(lcRefresh).noquote() << QStringLiteral("catch-up refresh at %1").arg(shown(due));
    Q_EMIT changed();
}

std::optional<RunTrigger> RefreshSchedule::ticked()
{
    const QDateTime due = m_timer.tickDue();
    const bool catchUp = std::exchange(m_catchUpPending, false);
    const qint64 jump = measureJump();
    const QDateTime now = Clock::now();
    if (due.isValid() && now.msecsTo(due) > m_timing.jumpToleranceMs) {
        // Early by the wall clock (a clock stepped back since the last look): the tick
        // comes at its time.
        qCDebug(lcRefresh) << "tick early by the wall clock";
        m_catchUpPending = catchUp;
        armFor(due);
        return std::nullopt;
    }
    if (jump > 0 && !catchUp) {
        // The machine slept across the due time and the timer came before the wake
        // signal: the catch-up comes after the settling time, as after any wake.
        qCDebug(lcRefresh).noquote() << QStringLiteral("tick after a jump of %1 s").arg(jump / 1000);
        armCatchUp();
        return std::nullopt;
    }
    // The next wait, drawn anew.
    if (m_spread > 0)
        armDrawn(now);
    Q_EMIT changed();
    if (!inDailyWindow())
        return std::nullopt;
    if (const std::optional<QDateTime> until = pausedUntil()) {
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("scheduled tick while paused until %1: no window").arg(shown(*until));
        return std::nullopt;
    }
    if (m_reachability == QNetworkInformation::Reachability::Disconnected) {
        qCDebug(lcRefresh) << "scheduled tick while the network is disconnected: no window";
        m_missedOffline = true;
        Q_EMIT skipped(RunOutcome::Offline);
        return std::nullopt;
    }
    return catchUp ? RunTrigger::CatchUp : RunTrigger::Scheduled;
}

void RefreshSchedule::setReachability(QNetworkInformation::Reachability reachability)
{
    const bool wasOffline = m_reachability == QNetworkInformation::Reachability::Disconnected;
    m_reachability = reachability;
    qCDebug(lcRefresh) << "network reachability:" << reachability;
    const bool offline = reachability == QNetworkInformation::Reachability::Disconnected;
    if (wasOffline && !offline && std::exchange(m_missedOffline, false) && !stopped())
        armCatchUp();
}

void RefreshSchedule::watchNetwork()
{
    // Only the system's own backend says whether the network is there (NetworkManager on
    // Linux, the system's list of networks on Windows); without one, nothing changes.
    if (!QNetworkInformation::loadDefaultBackend()) {
        qCDebug(lcRefresh) << "no network reachability backend; ticks do not look at the network";
        return;
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info->supports(QNetworkInformation::Feature::Reachability))
        return;
    connect(info, &QNetworkInformation::reachabilityChanged, this, &RefreshSchedule::setReachability);
    setReachability(info->reachability());
}
