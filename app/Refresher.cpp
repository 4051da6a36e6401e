#include "Refresher.h"

#include "Application.h"
#include "EnginePane.h"
#include "ReadyPage.h"
#include "RefreshRuns.h"
#include "Uweb.h"
#include "WebProfile.h"
#include "uvlok.h"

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
    m_paneProfile = WebProfile::offTheRecord();
    m_desktop = std::make_unique<DesktopSide>(m_runs.ledger(), new EnginePane(m_paneProfile.get()), timing);
    TFMain &form = window();
    form.setInformationPage(m_sites.informationPage());
    connect(m_desktop.get(), &DesktopSide::refreshRequested, this, &Refresher::openRefreshWindow);
    connect(m_desktop.get(), &DesktopSide::loginByHandRequested, this, &Refresher::openLoginWindow);
    connect(m_desktop.get(), &DesktopSide::skipped, &m_runs, &RefreshRuns::recordSkipped);

    // While the window is on the screen, the user may ask for a refresh and watch it come:
    // a page is kept ready for it. In the tray, nothing is kept that a run can make.
    connect(&form, &TFMain::shownChanged, &m_runs.readyPage(), &ReadyPage::setWanted);
    // A changed account is a new login: the old account's session is not ridden on.
    connect(&form, &TFMain::accountChanged, &m_runs, [this] { m_runs.accountChanged(m_sites); });

    // The program ends: the runs still going are told as far as they got, before Qt closes
    // their windows.
    if (Application *app = Application::instance())
        connect(app, &Application::quitting, this, [this] { m_runs.endAll(); });
    // Once the last refresh window has gone, the heap it used is handed back.
    connect(&m_runs, &RefreshRuns::allEnded, this, [] {
        if (Application *app = Application::instance())
            app->trimHeapSoon();
    });
}

Refresher::~Refresher()
{
    // The refresh windows read the main window's boxes: they go first; then the desktop
    // side (the pane's page before the pane's profile).
    m_runs.endAll();
    m_desktop.reset();
}

TFMain &Refresher::window() const
{
    return m_desktop->window();
}

RefreshSchedule &Refresher::schedule() const
{
    return m_desktop->schedule();
}

StoredPassword &Refresher::storedPassword() const
{
    return m_desktop->storedPassword();
}

TrayStatus &Refresher::tray() const
{
    return m_desktop->tray();
}

const RefreshStatus &Refresher::status() const
{
    return m_desktop->status();
}

void Refresher::setSites(const SiteConfig &sites)
{
    m_sites = sites;
    window().setInformationPage(m_sites.informationPage());
}

void Refresher::start(const ScheduleSettings &given, bool minimized)
{
    m_desktop->start(given, minimized);
}

void Refresher::bringBack()
{
    m_desktop->bringBack();
}

void Refresher::showHistory()
{
    m_desktop->showHistory();
}

TFweb *Refresher::openRefreshWindow(RunTrigger trigger)
{
    if (!m_sites.opens(window().trainingChannelChecked())) {
        // An address that does not read opens nothing and sends nothing: the run ends at
        // once, saying so.
        m_runs.recordSkipped(trigger, RunOutcome::SiteAddressInvalid);
        return nullptr;
    }
    const bool hidden = trigger != RunTrigger::Manual && window().hiddenChecked();
    TFweb *refresh = m_runs.open(&window(), m_sites, trigger, hidden);
    Q_EMIT refreshWindowOpened(refresh);
    return refresh;
}

TFweb *Refresher::openLoginWindow()
{
    // The user asked for it: it takes the focus, as a window to type into must.
    if (!m_loginWindow) {
        if (!m_sites.opens(window().trainingChannelChecked())) {
            m_runs.recordSkipped(RunTrigger::ByHand, RunOutcome::SiteAddressInvalid);
            return nullptr;
        }
        m_loginWindow = m_runs.open(&window(), m_sites, RunTrigger::ByHand, false);
        Q_EMIT refreshWindowOpened(m_loginWindow);
    }
    m_loginWindow->show();
    m_loginWindow->raise();
    m_loginWindow->activateWindow();
    return m_loginWindow;
}
