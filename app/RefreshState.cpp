#include "RefreshState.h"

#include "Clock.h"
#include "LoginGuard.h"
#include "RefreshSchedule.h"
#include "RunLedger.h"
#include "TTimer.h"

#include <algorithm>

RefreshState::RefreshState(RunLedger &ledger, RefreshSchedule &schedule, QObject *parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_schedule(schedule)
{
    m_nextChange = new TTimer(0, false, this);
    m_nextChange->setSingleShot(true);
    connect(m_nextChange, &TTimer::OnTimer, this, &RefreshState::announce);
    connect(&ledger, &RunLedger::runEnded, this, &RefreshState::record);
    connect(&schedule, &RefreshSchedule::changed, this, &RefreshState::announce);
    // A login is counted right before it is typed: the change is told on the next pass of
    // the event loop, not between the count and the login.
    connect(&ledger.loginGuard(), &LoginGuard::changed, this, &RefreshState::announce, Qt::QueuedConnection);
}

RefreshState::~RefreshState() = default;

bool RefreshState::loginsStopped() const
{
    return m_ledger.loginGuard().stopped();
}

int RefreshState::loginsLeft() const
{
    return std::max(0, LoginGuard::MaxLogins - m_ledger.loginGuard().unconfirmed());
}

std::optional<QDateTime> RefreshState::pausedUntil() const
{
    return m_schedule.pausedUntil();
}

QString RefreshState::nextText(const QDateTime &now) const
{
    // While automatic logins are stopped, or the user paused refreshing, that is what the
    // user needs to know next.
    if (loginsStopped())
        return RefreshStatus::StoppedText;
    if (const std::optional<QDateTime> paused = pausedUntil())
        return RefreshStatus::pausedText(*paused, now);
    return RefreshStatus::nextText(m_schedule.nextRefresh(), m_schedule.stopped(), now);
}

QString RefreshState::toolTip(const QDateTime &now) const
{
    return m_status.toolTip(nextText(now), now);
}

QString RefreshState::menuText(const QDateTime &now) const
{
    return m_status.menuText(nextText(now), now);
}

QString RefreshState::labelText(const QDateTime &now) const
{
    const QString next = nextText(now);
    return loginsStopped() || pausedUntil() ? next : m_status.labelText(next, now);
}

void RefreshState::recall(const QList<RunRecord> &runs)
{
    for (const RunRecord &run : runs)
        m_status.record(run.outcome, run.ended().toLocalTime(), run.answer);
    announce();
}

void RefreshState::record(const RunRecord &run)
{
    const bool troubleBegins = m_status.record(run.outcome, run.ended().toLocalTime(), run.answer);
    announce();
    if (troubleBegins)
        Q_EMIT troubleBegan(run.outcome);
}

void RefreshState::announce()
{
    Q_EMIT changed();
    // Again when the words shown may change with the time alone: at midnight (today,
    // yesterday, tomorrow and the weekdays move on), and when a pause ends. Every other
    // change (a tick, a run, a setting, a wake) is told as it comes.
    const QDateTime now = Clock::now();
    QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0));
    if (const std::optional<QDateTime> paused = pausedUntil(); paused && *paused < next)
        next = *paused;
    m_nextChange->setInterval(int(std::min<qint64>(now.msecsTo(next), qint64(24) * 3600 * 1000)) + 50);
    m_nextChange->start();
}
