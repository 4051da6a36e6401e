#include "Refresher.h"

#include "AppIcon.h"
#include "Application.h"
#include "Diagnostics.h"
#include "FittedLabel.h"
#include "HistoryWindow.h"
#include "NetworkServiceWatcher.h"
#include "ReadyPage.h"
#include "RefreshRuns.h"
#include "SleepWatcher.h"
#include "TrayMenu.h"
#include "TrayStatus.h"
#include "Uweb.h"
#include "WallClockWatch.h"
#include "WebProfile.h"
#include "uvlok.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWebEngineProfile>

Refresher::Refresher()
    : m_ownRuns(std::make_unique<RefreshRuns>())
    , m_runs(*m_ownRuns)
    , m_sites(SiteConfig::load())
{
    build(Timing {});
}

Refresher::Refresher(RefreshRuns &runs, const SiteConfig &sites)
    : Refresher(runs, sites, Timing {})
{
}

Refresher::Refresher(RefreshRuns &runs, const SiteConfig &sites, const Timing &timing)
    : m_runs(runs)
    , m_sites(sites)
{
    build(timing);
}

void Refresher::build(const Timing &timing)
{
    m_trayWaitMs = timing.trayWaitMs;
    m_paneProfile = WebProfile::offTheRecord();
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
    m_window = std::make_unique<TFMain>(*m_storedPassword, m_paneProfile.get(), stored);
    TFMain &form = *m_window;
    form.setInformationPage(m_sites.informationPage());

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
    connect(&form, &TFMain::timerTicked, this, &Refresher::timerTicked);
    connect(&form, &TFMain::panelClicked, this, &Refresher::panelClicked);
    connect(&form, &TFMain::refreshRequested, this, &Refresher::openRefreshWindow);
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
        [this](RunOutcome outcome) { m_runs.recordSkipped(RunTrigger::Scheduled, outcome); });

    // While the window is on the screen, the user may ask for a refresh and watch it come:
    // a page is kept ready for it. In the tray, nothing is kept that a run can make.
    connect(&form, &TFMain::shownChanged, &m_runs.readyPage(), &ReadyPage::setWanted);

    // A changed account is worth a try at once: the login budget starts whole for it.
    connect(&form, &TFMain::accountChanged, &m_runs.loginGuard(), &LoginGuard::clear);
    // ... and a new login: the old account's session is not ridden on.
    connect(&form, &TFMain::accountChanged, &m_runs, [this] { m_runs.accountChanged(m_sites); });

    // What the tray says and offers.
    m_menu = std::make_unique<TrayMenu>(&form, m_runs.loginGuard(), *m_schedule);
    form.setMenuButtonMenu(m_menu->menu());
    m_tray = std::make_unique<TrayStatus>(&form, form.trayIcon(), *m_menu, form.statusLabel(), m_runs, *m_schedule);
    connect(m_menu.get(), &TrayMenu::showRequested, this, &Refresher::bringBack);
    connect(m_menu.get(), &TrayMenu::refreshRequested, this, [this] { openRefreshWindow(RunTrigger::Manual); });
    connect(m_menu.get(), &TrayMenu::historyRequested, this, &Refresher::showHistory);
    connect(m_menu.get(), &TrayMenu::loginByHandRequested, this, &Refresher::openLoginWindow);
    connect(m_tray.get(), &TrayStatus::loginByHandRequested, this, &Refresher::openLoginWindow);
    connect(m_menu.get(), &TrayMenu::quitRequested, this, [this] {
        // As the window's close button does, also while the window sits in the tray.
        m_window->close();
        QCoreApplication::quit();
    });
    // What the user sets is kept: the row as it changes, the days, the spread and the pause
    // as the tray menu sets them.
    connect(&form, &TFMain::rowChanged, this, &Refresher::keepSchedule);
    connect(m_schedule, &RefreshSchedule::changed, this, &Refresher::keepSchedule);

    // The program ends: the runs still going are told as far as they got, before Qt closes
    // their windows.
    if (Application *app = Application::instance())
        connect(app, &Application::quitting, this, [this] { m_runs.endAll(); });
    // Once the last refresh window has gone, the heap it used is handed back.
    connect(&m_runs, &RefreshRuns::allEnded, this, [] {
        if (Application *app = Application::instance())
            app->trimHeapSoon();
    });
    m_tray->update();
}

Refresher::~Refresher()
{
    // The refresh windows read the main window's boxes: they go first; then what the tray
    // says, then the window (its pane's page before the pane's profile).
    m_runs.endAll();
    delete m_history.data();
    m_tray.reset();
    m_menu.reset();
    m_window.reset();
}

const RefreshStatus &Refresher::status() const
{
    return m_tray->status();
}

void Refresher::setSites(const SiteConfig &sites)
{
    m_sites = sites;
    m_window->setInformationPage(m_sites.informationPage());
}

void Refresher::keepSchedule()
{
    if (m_starting)
        return; // the command line's values are being put in place: kept once they all are
    ScheduleSettings row = m_window->rowValues();
    row.days = m_schedule->days();
    row.spreadPercent = m_schedule->spread();
    m_rowStore.save(row);
    m_rowStore.savePause(m_schedule->pausedUntil().value_or(QDateTime()));
}

void Refresher::start(const ScheduleSettings &given, bool minimized)
{
    // Over what the user set before (the window and the schedule start from it), what the
    // command line gives, as typing it would (and so kept).
    if (given != ScheduleSettings {}) {
        m_starting = true;
        m_window->startFrom(given);
        if (given.days && !given.days->isEmpty())
            m_schedule->setDays(*given.days);
        if (given.spreadPercent)
            m_schedule->setSpread(*given.spreadPercent);
        m_starting = false;
        keepSchedule();
    }
    const ScheduleSettings now = m_window->rowValues();
    qCDebug(lcApp).noquote() << QStringLiteral("schedule: every %1 min, %2 to %3, days %4, spread %5 %")
                                    .arg(*now.intervalMinutes)
                                    .arg(now.start->toString(Qt::ISODate), now.end->toString(Qt::ISODate),
                                        m_schedule->days().toString())
                                    .arg(m_schedule->spread());
    // How refreshing went before this start.
    m_tray->recall(m_runs.journal().read(RecalledRuns));
    if (minimized)
        m_window->startInTray(m_trayWaitMs);
    else
        m_window->show();
}

void Refresher::bringBack()
{
    m_window->bringBack();
}

void Refresher::showHistory()
{
    // The user asked for it: it may take the focus.
    if (!m_history)
        m_history = new HistoryWindow(m_runs, *m_schedule, m_window.get());
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

TFweb *Refresher::openRefreshWindow(RunTrigger trigger)
{
    if (!m_sites.opens(m_window->trainingChannelChecked())) {
        // An address that does not read opens nothing and sends nothing: the run ends at
        // once, saying so.
        m_runs.recordSkipped(trigger, RunOutcome::SiteAddressInvalid);
        return nullptr;
    }
    const bool hidden = trigger != RunTrigger::Manual && m_window->hiddenChecked();
    TFweb *window = m_runs.open(m_window.get(), m_sites, trigger, hidden);
    Q_EMIT refreshWindowOpened(window);
    return window;
}

TFweb *Refresher::openLoginWindow()
{
    // The user asked for it: it takes the focus, as a window to type into must.
    if (!m_loginWindow) {
        if (!m_sites.opens(m_window->trainingChannelChecked())) {
            m_runs.recordSkipped(RunTrigger::ByHand, RunOutcome::SiteAddressInvalid);
            return nullptr;
        }
        m_loginWindow = m_runs.open(m_window.get(), m_sites, RunTrigger::ByHand, false);
        Q_EMIT refreshWindowOpened(m_loginWindow);
    }
    m_loginWindow->show();
    m_loginWindow->raise();
    m_loginWindow->activateWindow();
    return m_loginWindow;
}

void Refresher::timerTicked()
{
    if (const std::optional<RunTrigger> trigger = m_schedule->ticked())
        openRefreshWindow(*trigger);
}

void Refresher::panelClicked()
{
    // A tick at once, inside the daily window.
    if (m_schedule->inDailyWindow())
        openRefreshWindow(RunTrigger::Scheduled);
}
