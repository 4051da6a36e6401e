#include "TrayStatus.h"

#include "AppIcon.h"
#include "Clock.h"
#include "DesktopNotifier.h"
#include "Diagnostics.h"
#include "LoginGuard.h"
#include "RefreshSchedule.h"
#include "RunLedger.h"
#include "TCoolTrayIcon.h"
#include "TTimer.h"
#include "TrayMenu.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>

TrayStatus::TrayStatus(
    QWidget *window, TCoolTrayIcon &tray, TrayMenu &menu, QLabel *label, RunLedger &runs, RefreshSchedule &schedule)
    : QObject()
    , m_tray(tray)
    , m_menu(menu)
    , m_label(label)
    , m_schedule(schedule)
    , m_guard(runs.loginGuard())
    , m_icon(window->windowIcon())
    , m_notifier(DesktopNotifier::create(tray))
{
    connect(&m_menu, &TrayMenu::aboutToShow, this, &TrayStatus::update);
    m_tray.setHint(RefreshStatus::Hint);
    m_tray.setIcon(m_icon);
    m_tray.setContextMenu(m_menu.menu());

    m_nextChange = new TTimer(0, false, this);
    m_nextChange->setSingleShot(true);
    connect(m_nextChange, &TTimer::OnTimer, this, &TrayStatus::update);
    connect(&runs, &RunLedger::runEnded, this, &TrayStatus::record);
    connect(&schedule, &RefreshSchedule::changed, this, &TrayStatus::update);
    // A login is counted right before it is typed: the words follow on the next pass of
    // the event loop, not between the count and the login.
    connect(&m_guard, &LoginGuard::changed, this, &TrayStatus::update, Qt::QueuedConnection);
}

TrayStatus::~TrayStatus() = default;

void TrayStatus::record(const RunRecord &run)
{
    const RunOutcome outcome = run.outcome;
    const bool warned = m_status.warns();
    const bool troubleBegins = m_status.record(outcome, run.ended().toLocalTime(), run.answer);
    if (m_status.warns() != warned)
        m_tray.setIcon(m_status.warns() ? AppIcon::withWarning() : m_icon);
    update();
    // One notice a spell, with all the user needs: what happened, what logins do now, what
    // to do. Logins stopping later in the spell change the status alone.
    if (!troubleBegins || !m_menu.notifies())
        return;
    qCDebug(lcApp).noquote()
        << QStringLiteral("trouble begins: %1; the desktop is told").arg(RunOutcomes::text(outcome));
    // In the user's language, as the desktop's other notices are.
    const bool stopped = m_guard.stopped();
    QString body;
    if (stopped) {
        body = QCoreApplication::translate("TrayStatus", "%1.")
                   .arg(QCoreApplication::translate("TrayStatus",
                       "Automatic logins have stopped: check the password, or log in once in the window "
                       "(在窗口中登录…)"));
    } else if (outcome == RunOutcome::LoginRefused) {
        const int left = LoginGuard::MaxLogins - m_guard.unconfirmed();
        body = QCoreApplication::translate("TrayStatus", "%1. %2.")
                   .arg(QCoreApplication::translate(
                            "TrayStatus", "Automatic logins are tried %n more time(s), then they stop", nullptr, left),
                       QCoreApplication::translate("TrayStatus", "%1, or log in once in the window (在窗口中登录…)")
                           .arg(RunOutcomes::advice(outcome)));
    } else {
        body = QCoreApplication::translate("TrayStatus", "%1.").arg(RunOutcomes::advice(outcome));
    }
    // Where a person may get through (a captcha, a code, a password to check), the notice
    // opens the window to log in by hand.
    const bool byHand = stopped || RunOutcomes::loginByHandHelps(outcome);
    m_notifier->notify(
        QCoreApplication::translate("TrayStatus", "Kestrova ranking: %1").arg(RunOutcomes::printed(outcome)), body,
        byHand ? QStringLiteral("在窗口中登录…") : QString(),
        byHand ? std::function<void()>([this] { Q_EMIT loginByHandRequested(); }) : std::function<void()>(),
        stopped || RunOutcomes::needsUser(outcome));
}

void TrayStatus::recall(const QList<RunRecord> &runs)
{
    for (const RunRecord &run : runs)
        m_status.record(run.outcome, run.ended().toLocalTime(), run.answer);
    m_tray.setIcon(m_status.warns() ? AppIcon::withWarning() : m_icon);
    update();
}

void TrayStatus::update()
{
    const QDateTime now = Clock::now();
    // While automatic logins are stopped, or the user paused refreshing, that is what the
    // user needs to know next.
    const bool held = m_guard.stopped();
    const std::optional<QDateTime> paused = m_schedule.pausedUntil();
    const QString nextText = held ? RefreshStatus::StoppedText
        : paused                  ? RefreshStatus::pausedText(*paused, now)
                                  : RefreshStatus::nextText(m_schedule.nextRefresh(), m_schedule.stopped(), now);
    const QString toolTip = m_status.toolTip(nextText, now);
    if (toolTip != m_tray.Hint())
        qCDebug(lcApp).noquote()
            << QStringLiteral("status: %1").arg(QString(toolTip).replace(QLatin1Char('\n'), QLatin1String(" | ")));
    m_tray.setHint(toolTip);
    m_menu.setStatusText(m_status.menuText(nextText, now));
    if (m_label)
        m_label->setText(held || paused ? nextText : m_status.labelText(nextText, now));
    // Again when the words shown may change with the time alone: at midnight (today,
    // yesterday, tomorrow and the weekdays move on), and when a pause ends. Every other
    // change (a tick, a run, a setting, a wake) updates them as it comes.
    QDateTime next = QDateTime(now.date().addDays(1), QTime(0, 0));
    if (paused && *paused < next)
        next = *paused;
    m_nextChange->setInterval(int(std::min<qint64>(now.msecsTo(next), qint64(24) * 3600 * 1000)) + 50);
    m_nextChange->start();
}
