#include "RefreshRuns.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "MainForm.h"
#include "ReadyPage.h"
#include "TTimer.h"
#include "UnattendedPage.h"
#include "WebProfile.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
// Takes `cookie` (by its name, domain and path) out of `cookies`; whether it was there.
bool takeOut(QList<QNetworkCookie> &cookies, const QNetworkCookie &cookie)
{
    return cookies.removeIf([&cookie](const QNetworkCookie &c) { return c.hasSameIdentifier(cookie); }) > 0;
}

// Whether the cookie is sent to the site's HR or main host.
bool ofSite(const QNetworkCookie &cookie, const SiteConfig &sites)
{
    QString domain = cookie.domain();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    for (const QUrl &page : { sites.hrStartPage(), sites.trainingLoginPage() }) {
        const QString host = page.host(QUrl::EncodeUnicode).toLower();
        if (!host.isEmpty() && (host == domain.toLower() || host.endsWith(QLatin1Char('.') + domain.toLower())))
            return true;
    }
    return false;
}
} // namespace

RefreshRuns::RefreshRuns(const QString &profileName, QObject *parent)
    : QObject(parent)
    , m_profile(WebProfile::persistent(profileName))
    , m_ready(std::make_unique<ReadyPage>(m_profile.get()))
{
    // What the profile holds, to take the site's session away when the account changes.
    QWebEngineCookieStore *store = m_profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie &cookie) {
        takeOut(m_cookies, cookie);
        m_cookies.append(cookie);
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &RefreshRuns::cookieGone);
    store->loadAllCookies();
    // A lapsed login before the start is logged into afresh too.
    connect(&m_ledger, &RunLedger::runEnded, this, &RefreshRuns::runEnded);
    const QList<RunRecord> last = journal().read(1);
    m_freshLoginDue = !last.isEmpty() && last.last().outcome == RunOutcome::LoginLapsed;
}

RefreshRuns::~RefreshRuns()
{
    endAll();
    // The profile goes last, and may still tell of its cookies as it goes: not to us.
    disconnect(m_profile->cookieStore(), nullptr, this, nullptr);
}

TFweb *RefreshRuns::open(const MainForm *main, const SiteConfig &sites, RunTrigger trigger, bool hidden)
{
    const bool byHand = trigger == RunTrigger::ByHand;
    // The page kept ready is made for unattended windows.
    UnattendedPage *ready = byHand ? nullptr : m_ready->take();
    auto *window = new TFweb(main, sites, m_profile.get(), m_timing, loginGuard(), nullptr, ready,
        byHand ? TFweb::Mode::ByHand : TFweb::Mode::Unattended);
    // Another account than the one the kept session is for: the session goes first.
    const auto account
        = [main] { return main ? SessionOwner::of(main->userText(), main->passwordText()) : SessionOwner::Account {}; };
    // A session nobody is recorded for yet while other runs go may be theirs, on its way to
    // being proved: it stays.
    m_windows.removeAll(nullptr);
    const bool othersGoing = !m_windows.isEmpty();
    const bool another = m_owner.known() ? !m_owner.belongsTo(account()) : !othersGoing;
    // After a refresh sent to the login page, a fresh login (the site's login lapsed).
    const bool fresh = std::exchange(m_freshLoginDue, false) && !byHand;
    if (fresh)
        qCDebug(lcRefresh) << "the last refresh went to the login page: this run logs in afresh";
    if ((another || fresh) && dropSession(sites)) {
        window->holdStart();
        m_held.append(window);
        TTimer::singleShot(DropWaitMs, window, [window] { window->releaseStart(); });
    }
    connect(window, &TFweb::sessionProved, this, [this, account] { m_owner.record(account()); });
    RunRecord run;
    run.started = Clock::now();
    run.trigger = trigger;
    connect(window, &TFweb::ended, this,
        [this, run, since = Clock::steadyMs()](RunOutcome outcome, const QString &answer) mutable {
            run.outcome = outcome;
            run.answer = answer;
            run.durationMs = Clock::steadyMs() - since;
            record(run);
        });
    m_windows.append(window);
    connect(window, &QObject::destroyed, this, &RefreshRuns::windowGone);
    Fweb = window;
    if (hidden)
        window->placeOutOfSight();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 opened: %2, %3%4")
                                        .arg(window->runNumber())
                                        .arg(RunTriggers::id(trigger), QLatin1String(hidden ? "hidden" : "shown"),
                                            QLatin1String(ready ? ", on a page kept ready" : ""));
    window->show();
    return window;
}

void RefreshRuns::endAll()
{
    const auto windows = std::exchange(m_windows, {});
    // A run still going is told as far as it got, before its window goes.
    for (const QPointer<QObject> &w : windows) {
        if (auto *window = qobject_cast<TFweb *>(w.data()))
            window->endWithProgram();
    }
    for (const QPointer<QObject> &w : windows)
        delete w.data();
}

void RefreshRuns::accountChanged(const SiteConfig &sites)
{
    m_owner.forget();
    dropSession(sites);
}

bool RefreshRuns::dropSession(const SiteConfig &sites)
{
    QWebEngineCookieStore *store = m_profile->cookieStore();
    for (const QNetworkCookie &cookie : std::as_const(m_cookies)) {
        if (!ofSite(cookie, sites))
            continue;
        takeOut(m_dropping, cookie);
        m_dropping.append(cookie);
        store->deleteCookie(cookie);
    }
    if (!m_dropping.isEmpty())
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("another account: the site's %1 cookies go").arg(m_dropping.size());
    return !m_dropping.isEmpty();
}

void RefreshRuns::cookieGone(const QNetworkCookie &cookie)
{
    takeOut(m_cookies, cookie);
    if (takeOut(m_dropping, cookie) && m_dropping.isEmpty()) {
        for (const QPointer<TFweb> &w : std::exchange(m_held, {})) {
            if (w)
                w->releaseStart();
        }
    }
}

void RefreshRuns::recordSkipped(RunTrigger trigger, RunOutcome outcome)
{
    RunRecord run;
    run.started = Clock::now();
    run.trigger = trigger;
    run.outcome = outcome;
    record(run);
}

void RefreshRuns::record(const RunRecord &run)
{
    if (run.outcome == RunOutcome::LoginLapsed)
        m_freshLoginDue = true;
    m_ledger.record(run);
}

void RefreshRuns::windowGone(QObject *gone)
{
    // A window says it is destroyed before its guards are cleared: it is taken out by
    // its own word.
    m_windows.removeIf([gone](const QPointer<QObject> &w) { return w.isNull() || w.data() == gone; });
    if (m_windows.isEmpty()) {
        // The next page is made once the runs are over, not while they load theirs.
        m_ready->prepareLater();
        Q_EMIT allEnded();
    }
}
