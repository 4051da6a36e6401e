#include "DesktopSide.h"

#include "AppIcon.h"
#include "Clock.h"
#include "Diagnostics.h"
#include "FittedLabel.h"
#include "HistoryWindow.h"
#include "InformationPane.h"
#include "LoginGuard.h"
#include "NetworkServiceWatcher.h"
#include "RefreshState.h"
#include "RunLedger.h"
#include "SleepWatcher.h"
#include "TrayMenu.h"
#include "TrayStatus.h"
#include "TroubleNotice.h"
#include "WallClockWatch.h"
#include "uvlok.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <utility>

DesktopSide::DesktopSide(RunLedger &ledger, InformationPane *pane, const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_trayWaitMs(timing.trayWaitMs)
{
    // Every window of the program carries its icon, the refresh windows too.
    QGuiApplication::setWindowIcon(AppIcon::application());

    // The password box's value between runs, sealed.
    m_storedPassword = new StoredPassword(this);
    m_storedPassword->setRetryInterval(timing.keyRetryMs);
    m_storedPassword->setSealDelay(timing.sealDelayMs);

    // The main window, which loads the user name and the password as it is made.
    // It and the schedule start from what the user set before (the defaults at a first
    // start), once.
    const ScheduleSettings stored = m_rowStore.row().over(ScheduleSettings::defaults());
    m_window = std::make_unique<TFMain>(*m_storedPassword, pane, stored);
    TFMain &form = *m_window;

    // The scheduled refresh: due times by the wall clock, sleep, the network. Its timer is
    // the window's Timer1.
    m_schedule = new RefreshSchedule(form.timer1(), this);
    m_schedule->setTiming(timing.schedule);
    m_schedule->setDailyWindow(*stored.start, *stored.end);
    m_schedule->setDays(*stored.days);
    m_schedule->setSpread(*stored.spreadPercent);
    m_schedule->pauseUntil(m_rowStore.pausedUntil());
    connect(&form, &TFMain::intervalChanged, m_schedule, &RefreshSchedule::setInterval);
    connect(&form, &TFMain::dailyWindowChanged, m_schedule, &RefreshSchedule::setDailyWindow);
    connect(&form, &TFMain::timerTicked, this, &DesktopSide::timerTicked);
    connect(&form, &TFMain::panelClicked, this, &DesktopSide::panelClicked);
    connect(&form, &TFMain::refreshRequested, this, &DesktopSide::refreshRequested);
    m_sleep = SleepWatcher::create();
    connect(m_sleep.get(), &SleepWatcher::wokeUp, m_schedule, &RefreshSchedule::wokeUp);
    m_schedule->watchClock(WallClockWatch::create());
    m_schedule->watchNetwork();
    // Once the network service has gone, nobody says the network is away: refreshes go.
    m_networkService = NetworkServiceWatcher::create();
    connect(m_networkService.get(), &NetworkServiceWatcher::serviceGone, m_schedule, [this] {
        qCDebug(lcRefresh) << "the network service left; the network's state is unknown";
        m_schedule->setReachability(QNetworkInformation::Reachability::Unknown);
    });
    // A tick that opened no window still ended a run, for the status and the history.
    connect(m_schedule, &RefreshSchedule::skipped, this,
        [this](RunOutcome outcome) { Q_EMIT skipped(RunTrigger::Scheduled, outcome); });

    // A changed account is worth a try at once: the login budget starts whole for it.
    connect(&form, &TFMain::accountChanged, &m_ledger.loginGuard(), &LoginGuard::clear);

    // How refreshing goes, and its views: what the tray says and offers, the window's label,
    // the one notice of a trouble spell.
    m_state = new RefreshState(m_ledger, *m_schedule, this);
    m_menu = std::make_unique<TrayMenu>(&form, m_ledger.loginGuard(), *m_schedule);
    form.setMenuButtonMenu(m_menu->menu());
    m_tray = std::make_unique<TrayStatus>(&form, form.trayIcon(), *m_menu, *m_state);
    connect(m_state, &RefreshState::changed, &form, [this] { m_window->showStatus(m_state->labelText(Clock::now())); });
    m_notice = std::make_unique<TroubleNotice>(*m_state, form.trayIcon(), [this] { return m_menu->notifies(); });
    connect(m_menu.get(), &TrayMenu::showRequested, this, &DesktopSide::bringBack);
    connect(m_menu.get(), &TrayMenu::refreshRequested, this, [this] { Q_EMIT refreshRequested(RunTrigger::Manual); });
    connect(m_menu.get(), &TrayMenu::historyRequested, this, &DesktopSide::showHistory);
    connect(m_menu.get(), &TrayMenu::loginByHandRequested, this, &DesktopSide::loginByHandRequested);
    connect(m_notice.get(), &TroubleNotice::loginByHandRequested, this, &DesktopSide::loginByHandRequested);
    connect(m_menu.get(), &TrayMenu::quitRequested, this, [this] {
        // As the window's close button does, also while the window sits in the tray.
        m_window->close();
        QCoreApplication::quit();
    });
    // What the user sets is kept: the row as it changes, the days, the spread and the pause
    // as the tray menu sets them.
    connect(&form, &TFMain::rowChanged, this, &DesktopSide::keepSchedule);
    connect(m_schedule, &RefreshSchedule::changed, this, &DesktopSide::keepSchedule);
    m_tray->update();
    m_window->showStatus(m_state->labelText(Clock::now()));
}

DesktopSide::~DesktopSide()
{
    // A change not yet kept is kept before the window goes.
    keepScheduleNow();
    // What the tray says goes before the window (and the window's pane first of all).
    delete m_history.data();
    m_notice.reset();
    m_tray.reset();
    m_menu.reset();
    m_window.reset();
}

const RefreshStatus &DesktopSide::status() const
{
    return m_state->status();
}

void DesktopSide::keepSchedule()
{
    if (std::exchange(m_keepDue, true))
        return;
    QMetaObject::invokeMethod(this, &DesktopSide::keepScheduleNow, Qt::QueuedConnection);
}

void DesktopSide::keepScheduleNow()
{
    if (!std::exchange(m_keepDue, false))
        return;
    ScheduleSettings row = m_window->rowValues();
    row.days = m_schedule->days();
    row.spreadPercent = m_schedule->spread();
    m_rowStore.save(row);
    m_rowStore.savePause(m_schedule->pausedUntil().value_or(QDateTime()));
}

void DesktopSide::start(const ScheduleSettings &given, bool minimized)
{
    // Over what the user set before (the window and the schedule start from it), what the
    // command line gives, as typing it would (and so kept).
    if (given != ScheduleSettings {}) {
        m_window->startFrom(given);
        if (given.days && !given.days->isEmpty())
            m_schedule->setDays(*given.days);
        if (given.spreadPercent)
            m_schedule->setSpread(*given.spreadPercent);
    }
    const ScheduleSettings now = m_window->rowValues();
    qCDebug(lcApp).noquote() << QStringLiteral("schedule: every %1 min, %2 to %3, days %4, spread %5 %")
                                    .arg(*now.intervalMinutes)
                                    .arg(now.start->toString(Qt::ISODate), now.end->toString(Qt::ISODate),
                                        m_schedule->days().toString())
                                    .arg(m_schedule->spread());
    // How refreshing went before this start.
    m_state->recall(m_ledger.journal().read(RecalledRuns));
    if (minimized)
        m_window->startInTray(m_trayWaitMs);
    else
        m_window->show();
}

void DesktopSide::bringBack()
{
    m_window->bringBack();
}

void DesktopSide::showHistory()
{
    // The user asked for it: it may take the focus.
    if (!m_history)
        m_history = new HistoryWindow(m_ledger, *m_schedule, m_window.get());
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void DesktopSide::timerTicked()
{
    if (const std::optional<RunTrigger> trigger = m_schedule->ticked())
        Q_EMIT refreshRequested(*trigger);
}

void DesktopSide::panelClicked()
{
    // A tick at once, inside the daily window.
    if (m_schedule->inDailyWindow())
        Q_EMIT refreshRequested(RunTrigger::Scheduled);
}
