#include "Uweb.h"

#include "Diagnostics.h"
#include "FormGuard.h"
#include "LoginByHand.h"
#include "MainForm.h"
#include "ProgramName.h"
#include "RefreshCall.h"
#include "RequestGuard.h"
#include "RunAddress.h"
#include "RunLogin.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "WebProfile.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

const QString TFweb::RefreshScript = QStringLiteral("AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')\r\n");
const QString TFweb::LoginMarker = QStringLiteral("cLogin");

const QString TFweb::RefreshHandler = QStringLiteral("/Ajax.ashx");

namespace {
const QRect DesignGeometry(345, 171, 468, 404);

int g_runs = 0;

// The program's icon in the sizes a taskbar and a window switcher draw. Every size of a
// window's icon is converted for the window manager as the window is made, and a refresh
// window, made for each run and gone a few seconds later, has no use for the large ones
// (they took half of the time its show() took).
QIcon upToSwitcherSize(const QIcon &icon)
{
    QIcon small;
    for (const QSize &size : icon.availableSizes()) {
        if (size.width() <= 64)
            small.addPixmap(icon.pixmap(size));
    }
    return small.isNull() ? icon : small;
}

bool placesWindows()
{
    // Wayland lets no client place its windows.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

using RunAddress::shown;

TFweb *Fweb = nullptr;

TFweb::TFweb(const MainForm *main, const SiteConfig &sites, QWebEngineProfile *profile, Timing timing,
    LoginGuard &guard, QWidget *parent, UnattendedPage *ready, Mode mode)
    : QWidget(parent, Qt::Window)
    , m_main(main)
    , m_sites(sites)
    , m_mode(mode)
    , m_guard(guard)
    , m_run(++g_runs)
{
    m_token = QString::number(QRandomGenerator::system()->generate64(), 36);
    // Freed when closed; never ends the program when closed; never takes the keyboard
    // from what the user is working in (but the window the user logs in by hand).
    const bool byHand = mode == Mode::ByHand;
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!byHand) {
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
    setWindowTitle(byHand ? QStringLiteral("在窗口中登录 - ") + ProgramName::title() : QString());
    setWindowRole(byHand ? QStringLiteral("login") : QStringLiteral("refresh"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowIcon(upToSwitcherSize(QGuiApplication::windowIcon()));

    WebBrowser1 = new TWebBrowser(profile, this, ready);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The run's parts: its login, its refresh, the guard of what leaves, and what a window
    // logged into by hand has of its own.
    m_login = new RunLogin(*this);
    m_refresh = new RefreshCall(*this);
    m_forms = new FormGuard(*this);
    if (byHand) {
        m_kind = new LoginByHand(*this, layout);
        WebBrowser1->takeKeyboard();
        // Whatever the user types, and wherever, forms go only to the site.
        m_forms->guardSubmissions();
    }
    layout->addWidget(WebBrowser1, 1);

    // Every request of the window's pages passes the guard: nothing of the account goes to
    // another host, and, unattended, nothing at all while the account is in a page.
    QPointer<TFweb> guarded(this);
    m_requests = WebBrowser1->guardRequests([sites = m_sites](const QUrl &url) { return sites.isRecruitmentSite(url); },
        [guarded]() -> QStringList {
            if (!guarded || !guarded->m_main)
                return {};
            return { guarded->m_main->passwordText(), guarded->m_main->userText() };
        });
    connect(m_requests, &RequestGuard::blocked, m_forms, &FormGuard::requestStopped);
    m_requests->watchPath(RefreshHandler);

    Timer1 = new TTimer(timing.closeAfterScriptMs, false, this);
    Timer2 = new TTimer(byHand ? timing.byHandMs : timing.watchdogMs, true, this);
    m_grace = new TTimer(ClosingGraceMs, false, this);
    m_grace->setSingleShot(true);
    connect(m_grace, &TTimer::OnTimer, this, [this] {
        if (m_settling && !m_closeReason)
            closeFor(m_settling);
    });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer1, &TTimer::OnTimer, this, &TFweb::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TFweb::Timer2Timer);
    connect(WebBrowser1, &TWebBrowser::OnDocumentComplete, this, &TFweb::WebBrowser1DocumentComplete);
    connect(WebBrowser1, &TWebBrowser::OnNavigateError, this, &TFweb::WebBrowser1NavigateError);
    connect(WebBrowser1, &TWebBrowser::OnTopDocumentBegun, this, &TFweb::WebBrowser1TopDocumentBegun);
    connect(WebBrowser1, &TWebBrowser::OnOtherProgram, this, &TFweb::WebBrowser1OtherProgram);
    connect(WebBrowser1, &TWebBrowser::OnCallReported, m_refresh, &RefreshCall::WebBrowser1CallReported);

    if (byHand) {
        // A window to work in: on the screen it opens on, the panels left free, whatever
        // that screen's size.
        const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        setOuterGeometry(this, centredWithin(screen->availableGeometry(), ByHandSize));
    } else {
        move(DesignGeometry.topLeft());
        resize(DesignGeometry.size());
    }
}

void TFweb::placeOutOfSight()
{
    m_offScreen = true;
    if (placesWindows())
        setWindowFlags(windowFlags() | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::Tool);
    move(x(), HiddenTop);
}

void TFweb::setVisible(bool visible)
{
    if (visible && !isVisible() && !m_offScreen && m_kind->hasDesignPlace())
        setOuterGeometry(this, QRect(pos(), DesignGeometry.size()));
    QWidget::setVisible(visible);
}

void TFweb::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_offScreen && !placesWindows() && !event->spontaneous()) {
        // A Wayland window cannot start minimised: it is minimised once it exists.
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() | Qt::WindowMinimized); });
    }
    if (!event->spontaneous())
        FormShow();
}

void TFweb::closeEvent(QCloseEvent *event)
{
    // Closed by hand, the run says nothing of how refreshing goes; nor does a window for a
    // login by hand that nobody logged into (its time ran out).
    const RunOutcome how = m_closeReason && m_kind->tellsEnd(m_facts.loginKept) ? outcome() : RunOutcome::None;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 closed (%2)%3")
                                        .arg(m_run)
                                        .arg(QLatin1String(m_closeReason ? m_closeReason : "by hand"))
                                        .arg(how == RunOutcome::None ? QString()
                                                                     : QStringLiteral(": ") + RunOutcomes::text(how));
    // A click counted beforehand that, as the guard saw, sent nothing: given back.
    if (m_logins > 0 && !m_login->loginLeft())
        m_login->withdrawLogin("nothing went out after the login button");
    m_closed = true;
    m_login->land();
    FormClose();
    QWidget::closeEvent(event);
    if (how != RunOutcome::None)
        record(how);
}

TFweb::~TFweb()
{
    m_login->land();
}

void TFweb::endWithProgram()
{
    if (!m_kind->endsOnItsFacts() || m_recorded)
        return;
    const RunOutcome how = outcome() == RunOutcome::Refreshed ? RunOutcome::Refreshed : RunOutcome::Interrupted;
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1 ends with the program: %2").arg(m_run).arg(RunOutcomes::text(how));
    record(how);
}

void TFweb::record(RunOutcome how)
{
    if (std::exchange(m_recorded, true))
        return;
    Q_EMIT ended(how, m_answer);
}

void TFweb::settle(const char *reason)
{
    if (m_closeReason || m_settling)
        return;
    m_settling = reason;
    // 已刷新 is what it is, whatever the page does next: told now, not at the close.
    if (outcome() == RunOutcome::Refreshed)
        record(RunOutcome::Refreshed);
    m_grace->start();
    measureStorage(); // with what the run's pages wrote, for the close
}

RunOutcome TFweb::outcome() const
{
    return RunRules::outcome(m_facts);
}

void TFweb::releaseStart()
{
    if (!std::exchange(m_startHeld, false))
        return;
    if (std::exchange(m_startDue, false))
        FormShow();
}

void TFweb::FormShow()
{
    if (m_startHeld) {
        m_startDue = true;
        return;
    }
    measureStorage();
    // The channel is chosen once, when the window is shown.
    const bool training = m_main && m_main->trainingChannelChecked();
    m_startPage = training ? m_sites.trainingLoginPage() : m_sites.hrStartPage();
    WebBrowser1->Navigate(m_startPage);
}

void TFweb::FormClose()
{
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
}

void TFweb::closeFor(const char *reason)
{
    if (m_closeReason)
        return; // closing already
    m_closeReason = reason;
    if (!boundsStorageNow() || (m_measuring == 0 && m_storageBytes <= WebProfile::SiteStorageQuotaBytes)) {
        closeNow();
        return;
    }
    // Past its quota, what the sites keep beyond cookies goes, this site's from its own page
    // (the engine has the files open: only the page may clear them). Meanwhile the page loads
    // nothing more, and the window closes once that is over, or once its wait is.
    WebBrowser1->holdStill();
    TTimer::singleShot(StorageWaitMs, this, [this] {
        if (m_closed)
            return;
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1: the site's storage not seen to within %2 ms").arg(m_run).arg(StorageWaitMs);
        closeNow();
    });
    if (m_measuring > 0)
        m_storageDue = true; // once the measure is in
    else
        clearStorage();
}

void TFweb::measureStorage()
{
    if (!m_kind->boundsStorage())
        return;
    ++m_measuring;
    WebProfile::measureSiteStorage(WebBrowser1->page()->profile(), this, [this](qint64 bytes) {
        m_storageBytes = bytes;
        if (--m_measuring > 0 || !std::exchange(m_storageDue, false))
            return;
        if (m_storageBytes <= WebProfile::SiteStorageQuotaBytes)
            closeNow();
        else
            clearStorage();
    });
}

void TFweb::clearStorage()
{
    qCDebug(lcRefresh).noquote() << QStringLiteral(
        "window %1: the sites' storage holds %2 MB, past its %3 MB: the site's goes, its cookies kept")
                                        .arg(m_run)
                                        .arg(m_storageBytes / (1024 * 1024))
                                        .arg(WebProfile::SiteStorageQuotaBytes / (1024 * 1024));
    WebBrowser1->clearSiteStorage(
        [this](const DomResult &cleared) {
            if (!cleared.ok)
                qCDebug(lcRefresh).noquote()
                    << QStringLiteral("window %1: the site's storage: %2").arg(m_run).arg(cleared.error);
            closeNow();
        });
}

bool TFweb::boundsStorageNow() const
{
    // Only the site's own page clears the site's storage: a page of another host, or an
    // error page (its address the site's, its document the engine's), is left to the next
    // run, and whatever is left then to the next start.
    return m_kind->boundsStorage() && !m_facts.pageFailed && m_sites.isRecruitmentSite(WebBrowser1->url());
}

void TFweb::closeNow()
{
    if (!m_closed)
        close();
}

void TFweb::Timer1Timer()
{
    if (!m_kind->endsOnItsFacts())
        return; // open until the login is proved, the user closes it, or its time is up
    if (m_logins > 0 && !m_facts.loginKept.has_value()) {
        // The answer's wait is over; the login is proved all the same, and the window
        // closes once it is.
        m_answerWaitOver = true;
        m_refresh->proveLoginWhenDue();
        return;
    }
    closeFor("after the refresh script");
}

void TFweb::Timer2Timer()
{
    closeFor("watchdog");
}

void TFweb::WebBrowser1NavigateError(const QUrl &URL, int StatusCode)
{
    if (m_closeReason)
        return;
    m_facts.pageFailed = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 could not have %2: %3 %4")
                                        .arg(m_run)
                                        .arg(shown(URL))
                                        .arg(QLatin1String(StatusCode < 0 ? "network error" : "HTTP status"))
                                        .arg(StatusCode);
    // An error page is not the site: nothing is typed into it and no script runs on it.
    closeFor("on an error page");
}

void TFweb::WebBrowser1OtherProgram(const QUrl &URL)
{
    // A person's own click on such a link goes nowhere either, and says nothing.
    if (m_closeReason || m_settling || !m_kind->endsOnItsFacts())
        return;
    m_facts.otherProgram = true;
    // The scheme alone: the rest of such an address may carry anything the page put in it.
    qCDebug(lcRefresh).noquote() << QStringLiteral(
        "window %1: the page went to a %2: address, for another program; refused")
                                        .arg(m_run)
                                        .arg(URL.scheme());
    settle("the page went to another program");
}

void TFweb::WebBrowser1TopDocumentBegun(const QUrl &URL)
{
    // The page the account was typed into has gone, and with it the hold on other hosts.
    if (m_logins > 0 && !m_facts.loginPosted && m_login->loginLeft())
        m_facts.loginPosted = true;
    m_typedPageOpen = false;
    m_requests->setHoldOtherHosts(false);
    if (!m_kind->endsOnItsFacts())
        return; // the user's own pages
    if (m_settling)
        m_grace->start(); // the page goes on: closed once it is quiet
    // The last page a run may load is not waited for: it ends the run as it begins.
    if (m_closeReason || ++m_pages < RunRules::MaxPagesPerRun)
        return;
    m_facts.keptRedirecting = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 began page %2 (%3): more than a run loads")
                                        .arg(m_run)
                                        .arg(m_pages)
                                        .arg(shown(URL));
    closeFor("the site kept redirecting");
}

void TFweb::WebBrowser1DocumentComplete(const QUrl &URL)
{
    // Closing: whatever still completes is not acted on.
    if (m_closeReason || m_settling)
        return;
    // A frame proves nothing about the page it sits in (a banner on the login page, a
    // notice on a member page): only the top-level page drives the run.
    if (!WebBrowser1->completedTopLevel()) {
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: a frame").arg(m_run).arg(shown(URL));
        return;
    }
    const QString address = URL.toString();
    const bool onSite = m_sites.isRecruitmentSite(URL);
    m_facts.sitePageCompleted = m_facts.sitePageCompleted || onSite;
    // The marker in any letter case: the site's server (IIS) serves its paths so.
    const bool loginPage = address.contains(LoginMarker, Qt::CaseInsensitive);
    if (m_proving) {
        const bool early = m_earlyProof;
        if (!m_facts.loginKept.has_value())
            m_refresh->judgeProof(loginPage);
        if (m_closeReason)
            return;
        if (early && !loginPage) {
            // Logged in by the page's own request: the refresh follows here.
            m_proving = false;
            m_earlyProof = false;
            m_refresh->runRefresh(URL);
            return;
        }
        if (m_kind->endsOnItsFacts() || !loginPage)
            return;
        // By hand: not logged in yet; the user goes on on this login page.
        m_proving = false;
        m_facts = {};
        m_call = {};
        m_refreshTried = false;
    }
    if (loginPage) {
        m_login->handleLoginPage(URL, onSite);
        return;
    }
    m_refresh->runRefresh(URL);
}
