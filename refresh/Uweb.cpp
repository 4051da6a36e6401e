#include "Uweb.h"

#include "Diagnostics.h"
#include "MainForm.h"
#include "ProgramName.h"
#include "RequestGuard.h"
#include "TTimer.h"
#include "TWebBrowser.h"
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

const QString TFweb::RefreshScript = QStringLiteral("AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')\r\n");
const QString TFweb::LoginMarker = QStringLiteral("cLogin");

namespace {
const QRect DesignGeometry(345, 171, 468, 404);
// The handler the refresh script calls (the page contract).
const QString RefreshHandler = QStringLiteral("/Ajax.ashx");

// An address as the diagnostics show it: scheme, host and path, never the query (a login
// form sent by GET carries the password there).
QString shown(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}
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
    if (byHand) {
        m_notice
            = new QLabel(QStringLiteral("请在下面的网页上登录（输入验证码等）。登录成功后，本窗口会自动关闭。"), this);
        m_notice->setObjectName(QStringLiteral("LoginNotice"));
        m_notice->setContentsMargins(8, 6, 8, 6);
        m_notice->setWordWrap(true);
        layout->addWidget(m_notice);
        WebBrowser1->takeKeyboard();
        // Whatever the user types, and wherever, forms go only to the site.
        guardSubmissions();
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
    connect(m_requests, &RequestGuard::blocked, this, &TFweb::requestStopped);
    m_requests->watchPath(RefreshHandler);

    Timer1 = new TTimer(timing.closeAfterScriptMs, false, this);
    Timer2 = new TTimer(byHand ? timing.byHandMs : timing.watchdogMs, true, this);
    m_sendWait = new QTimer(this);
    m_sendWait->setSingleShot(true);
    m_sendWait->setInterval(SendWaitMs);
    connect(m_sendWait, &QTimer::timeout, this, &TFweb::clickSettled);
    m_grace = new QTimer(this);
    m_grace->setSingleShot(true);
    m_grace->setInterval(ClosingGraceMs);
    connect(m_grace, &QTimer::timeout, this, [this] {
        if (m_settling && !m_closeReason)
            closeFor(m_settling);
    });
    m_settleWait = new QTimer(this);
    m_settleWait->setSingleShot(true);
    m_settleWait->setInterval(LoginFormWaitMs);
    connect(m_settleWait, &QTimer::timeout, this, [this] {
        // A login sent by the page's script that brought no page: what the site made of it
        // is seen on the start page.
        if (!m_closeReason && m_pages == m_pagesAtClick && !m_facts.loginKept.has_value() && !m_proving)
            proveLoginWhenDue(true);
    });
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer1, &TTimer::OnTimer, this, &TFweb::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TFweb::Timer2Timer);
    connect(WebBrowser1, &TWebBrowser::OnDocumentComplete, this, &TFweb::WebBrowser1DocumentComplete);
    connect(WebBrowser1, &TWebBrowser::OnNavigateError, this, &TFweb::WebBrowser1NavigateError);
    connect(WebBrowser1, &TWebBrowser::OnTopDocumentBegun, this, &TFweb::WebBrowser1TopDocumentBegun);
    connect(WebBrowser1, &TWebBrowser::OnCallReported, this, &TFweb::WebBrowser1CallReported);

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
    if (visible && !isVisible() && !m_offScreen && m_mode == Mode::Unattended)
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
    const bool loggedInByHand = m_mode == Mode::ByHand && m_facts.loginKept == true;
    const RunOutcome how
        = m_closeReason && (m_mode == Mode::Unattended || loggedInByHand) ? outcome() : RunOutcome::None;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 closed (%2)%3")
                                        .arg(m_run)
                                        .arg(QLatin1String(m_closeReason ? m_closeReason : "by hand"))
                                        .arg(how == RunOutcome::None ? QString()
                                                                     : QStringLiteral(": ") + RunOutcomes::text(how));
    // A click counted beforehand that, as the guard saw, sent nothing: given back.
    if (m_logins > 0 && !loginLeft())
        withdrawLogin("nothing went out after the login button");
    land();
    FormClose();
    QWidget::closeEvent(event);
    if (how != RunOutcome::None)
        record(how);
}

TFweb::~TFweb()
{
    land();
}

void TFweb::endWithProgram()
{
    if (m_mode != Mode::Unattended || m_recorded)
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
}

void TFweb::land()
{
    if (std::exchange(m_inFlight, false))
        m_guard.landed();
}

void TFweb::waitForLanding()
{
    if (m_landingWait)
        return;
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1 waits for %2 login(s) in flight").arg(m_run).arg(m_guard.inFlight());
    m_landingWait = connect(&m_guard, &LoginGuard::changed, this, [this] {
        if (m_closeReason || !m_main)
            return;
        const bool room = m_guard.allowedSubmissions(m_main->userText(), m_main->passwordText()) > 0;
        if (!room && m_guard.inFlight() > 0)
            return;
        disconnect(std::exchange(m_landingWait, {}));
        if (!room) {
            m_facts.loginsStopped = true;
            closeFor("automatic logins are stopped");
            return;
        }
        // The login in flight went through (or room came): the start page once more.
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: the logins in flight landed; %2 once more")
                                            .arg(m_run)
                                            .arg(shown(m_startPage));
        WebBrowser1->Navigate(m_startPage);
    });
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
    m_closeReason = reason;
    close();
}

void TFweb::Timer1Timer()
{
    if (m_mode == Mode::ByHand)
        return; // open until the login is proved, the user closes it, or its time is up
    if (m_logins > 0 && !m_facts.loginKept.has_value()) {
        // The answer's wait is over; the login is proved all the same, and the window
        // closes once it is.
        m_answerWaitOver = true;
        proveLoginWhenDue();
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

void TFweb::WebBrowser1TopDocumentBegun(const QUrl &URL)
{
    // The page the account was typed into has gone, and with it the hold on other hosts.
    if (m_logins > 0 && !m_facts.loginPosted && loginLeft())
        m_facts.loginPosted = true;
    m_typedPageOpen = false;
    m_requests->setHoldOtherHosts(false);
    if (m_mode == Mode::ByHand)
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
            judgeProof(loginPage);
        if (m_closeReason)
            return;
        if (early && !loginPage) {
            // Logged in by the page's own request: the refresh follows here.
            m_proving = false;
            m_earlyProof = false;
            runRefresh(URL);
            return;
        }
        if (m_mode == Mode::Unattended || !loginPage)
            return;
        // By hand: not logged in yet; the user goes on on this login page.
        m_proving = false;
        m_facts = {};
        m_call = {};
        m_refreshTried = false;
    }
    if (loginPage) {
        handleLoginPage(URL, onSite);
        return;
    }
    runRefresh(URL);
}

void TFweb::runRefresh(const QUrl &URL)
{
    if (m_refreshTried) {
        // One refresh call a run, whatever pages the site loads after it: they are watched.
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1 completed %2: the refresh ran in this run already").arg(m_run).arg(shown(URL));
        return;
    }
    m_refreshTried = true;
    m_handlerAsked = m_requests->watchedSent();
    // A member page: run the site's refresh; the run ends once its answer is judged, or
    // 10 s after it ran.
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: member page%3")
                                        .arg(m_run)
                                        .arg(shown(URL))
                                        .arg(QLatin1String(
                                            WebBrowser1->completedBeforeLoad() ? ", its load not over" : ""));
    QPointer<TFweb> self(this);
    WebBrowser1->execObservedScript(
        RefreshScript, QStringLiteral("JavaScript"), m_token, RefreshHandler, [self](const DomResult &result) {
            if (!self || self->m_closeReason)
                return;
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 refresh script: %2")
                                                .arg(self->m_run)
                                                .arg(result.ok ? QStringLiteral("ran") : result.error);
            if (result.ok) {
                self->m_facts.scriptRan = true;
                self->Timer1->setEnabled(true);
            } else {
                self->m_facts.scriptFailed = true;
                // Nothing will answer: after a login, prove it now.
                self->m_answerWaitOver = self->m_answerWaitOver || !self->m_facts.callSent;
            }
            Q_EMIT self->refreshScriptRun(result.ok);
            if (!self)
                return;
            if (!result.ok && !self->m_facts.callSent && self->m_logins == 0 && self->m_mode == Mode::Unattended)
                self->settle("the refresh script failed");
            else
                self->proveLoginWhenDue();
        });
}

void TFweb::WebBrowser1CallReported(const QString &report)
{
    if (m_closeReason)
        return;
    const QJsonObject o = QJsonDocument::fromJson(report.toUtf8()).object();
    // The page's own reports carry this run's token; anything else is not ours.
    if (o.value(QLatin1String("token")).toString() != m_token || m_token.isEmpty())
        return;
    const QString kind = o.value(QLatin1String("kind")).toString();
    const QString text = o.value(QLatin1String("text")).toString();
    QStringList secrets;
    if (m_main)
        secrets << m_main->passwordText() << m_main->userText();
    if (kind == QLatin1String("sent")) {
        m_facts.callSent = true;
        if (m_call.requested.isEmpty())
            m_call.requested = QUrl(o.value(QLatin1String("url")).toString());
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1 refresh call sent to %2").arg(m_run).arg(shown(m_call.requested));
        return;
    }
    if (kind == QLatin1String("ref")) {
        m_callbackWords = RunRules::answerWords(text, secrets);
        // A call the page made through a script tag (JSONP): no request of the page's own
        // was seen, but the guard saw the handler asked, and `ref` got its answer's words.
        if (m_facts.callSent || m_facts.call.has_value() || m_requests->watchedSent() <= m_handlerAsked)
            return;
        m_facts.callSent = true;
        m_call.requested = m_startPage.resolved(QUrl(RefreshHandler));
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1: the refresh was answered through a script").arg(m_run);
    } else if (kind != QLatin1String("answer")) {
        return;
    }
    // A refresh answered once stays answered, whatever a later page's call meets.
    if (m_facts.call == RunRules::CallVerdict::Answered)
        return;
    RunRules::CallAnswer answer = m_call;
    const bool throughScript = kind == QLatin1String("ref");
    answer.status = throughScript ? 200 : o.value(QLatin1String("status")).toInt();
    answer.finalUrl = throughScript ? m_call.requested : QUrl(o.value(QLatin1String("url")).toString());
    if (answer.finalUrl.isEmpty())
        answer.finalUrl = answer.requested;
    answer.onRecruitmentSite = m_sites.isRecruitmentSite(answer.finalUrl);
    answer.text = text;
    const RunRules::CallVerdict verdict = RunRules::judgeCall(answer);
    m_facts.call = verdict;
    QString words = RunRules::answerWords(text, secrets);
    if (words.isEmpty())
        words = m_callbackWords;
    if (answer.status > 0 && (answer.status < 200 || answer.status > 299))
        words = RunRules::answerWords(QStringLiteral("HTTP %1 %2").arg(answer.status).arg(words));
    m_answer = words;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 refresh answered: status %2 from %3 (%4)")
                                        .arg(m_run)
                                        .arg(answer.status)
                                        .arg(shown(answer.finalUrl))
                                        .arg(QLatin1String(verdict == RunRules::CallVerdict::Answered ? "answered"
                                                : verdict == RunRules::CallVerdict::ToLoginPage
                                                ? "sent to the login page"
                                                : verdict == RunRules::CallVerdict::Refused ? "refused"
                                                                                            : "no answer"));
    if (m_logins == 0 && m_mode == Mode::Unattended)
        settle("the refresh was answered");
    else
        proveLoginWhenDue();
}

void TFweb::proveLoginWhenDue(bool beforeRefresh)
{
    // By hand, every answered refresh is proved: the user may have logged in before.
    const bool byHand = m_mode == Mode::ByHand;
    if ((m_logins == 0 && !byHand) || m_proving || m_closeReason)
        return;
    if (!byHand && m_facts.loginKept.has_value()) {
        // Proved before the refresh: the refresh's answer confirms it.
        if (!m_confirmed && RunRules::loginConfirmed(m_facts))
            confirmLogin();
        if (m_facts.call.has_value() || m_answerWaitOver || m_facts.scriptFailed)
            settle("the login was proved");
        return;
    }
    if (beforeRefresh) {
        m_proving = true;
        m_earlyProof = true;
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 loads %2 once more: did the page's login go through?")
                                            .arg(m_run)
                                            .arg(shown(m_startPage));
        WebBrowser1->Navigate(m_startPage);
        return;
    }
    if (byHand && m_facts.call != RunRules::CallVerdict::Answered)
        return;
    const bool due = (m_facts.scriptRan && (m_facts.call.has_value() || m_answerWaitOver))
        || (m_facts.scriptFailed && !m_facts.scriptRan && m_answerWaitOver);
    if (!due)
        return;
    m_proving = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 loads %2 once more: did the site keep the login?")
                                        .arg(m_run)
                                        .arg(shown(m_startPage));
    WebBrowser1->Navigate(m_startPage);
}

void TFweb::judgeProof(bool askedForLogin)
{
    m_facts.loginKept = !askedForLogin;
    if (m_mode == Mode::ByHand) {
        if (!askedForLogin)
            loggedInByHand();
        return;
    }
    const bool confirmed = RunRules::loginConfirmed(m_facts);
    // Only a kept login whose refresh was answered gives the budget back; until then the
    // submission stays counted, whatever page came after it. A kept login is the session
    // later runs ride on, whatever its refresh met.
    if (confirmed)
        confirmLogin();
    else if (!askedForLogin)
        Q_EMIT sessionProved();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: the site %2 the login%3")
                                        .arg(m_run)
                                        .arg(QLatin1String(askedForLogin ? "did not keep" : "kept"))
                                        .arg(confirmed
                                                ? QStringLiteral(", confirmed")
                                                : QStringLiteral("; %1 logins unconfirmed").arg(m_guard.unconfirmed()));
    // A refused login leaves nothing to wait for; a kept one closes as any run does, the
    // time after its script (now, if that is over or no script ran); one proved before its
    // refresh goes on to it.
    land();
    if (m_earlyProof && !askedForLogin)
        return;
    if (askedForLogin)
        closeFor("the site did not keep the login");
    else
        settle("the login was proved");
}

void TFweb::handleLoginPage(const QUrl &URL, bool onSite)
{
    const QString what = QStringLiteral("window %1 completed %2: login page").arg(m_run).arg(shown(URL));
    // The account goes only to the recruitment site's own pages: the page that receives
    // it checks its own host before anything is typed.
    onSite = onSite && m_main;
    const QString user = onSite ? m_main->userText() : QString();
    const QString password = onSite ? m_main->passwordText() : QString();
    RunRules::LoginPage page;
    page.onRecruitmentSite = onSite;
    if (m_clicked && m_mode == Mode::Unattended && m_logins == 0) {
        // This run's click sent nothing, and a run clicks once.
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" again; this run's login button sent nothing");
        closeFor("the login page came again");
        return;
    }
    page.postedThisRun = m_logins > 0 && m_mode == Mode::Unattended;
    page.keyWithheld = onSite && m_main->passwordWithheld();
    page.accountEmpty = user.isEmpty() || password.isEmpty();
    // The user's own login is theirs: the budget does not hold it back.
    page.allowedSubmissions = !onSite ? 0
        : m_mode == Mode::ByHand      ? LoginGuard::MaxLogins
                                      : m_guard.allowedSubmissions(user, password);
    switch (RunRules::onLoginPage(page)) {
    case RunRules::LoginStep::Foreign:
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" on a foreign host; nothing typed");
        return;
    case RunRules::LoginStep::Refused:
        // The site answered this run's submission with its login page: the account was
        // refused. Nothing more is sent in this run, and there is nothing to wait for.
        m_facts.loginRefused = true;
        land();
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral(" again after this run's login; refused (%1 logins unconfirmed)")
                      .arg(m_guard.unconfirmed());
        closeFor("the login was refused");
        return;
    case RunRules::LoginStep::KeyWithheld:
        // Nothing to type, and nothing will come in this run: it ends at once.
        m_facts.keyWithheld = true;
        m_facts.keyUnreadable = m_main->passwordUnreadable();
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; the stored password %1, nothing typed")
                      .arg(QLatin1String(m_facts.keyUnreadable ? "cannot be opened" : "is not open yet"));
        closeFor("no password to type");
        return;
    case RunRules::LoginStep::AccountEmpty:
        m_facts.accountEmpty = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; the user name or password box is empty, nothing typed");
        return;
    case RunRules::LoginStep::Stopped:
        if (m_mode == Mode::Unattended && m_guard.inFlight() > 0) {
            // Another window's login is about to be proved: its fate decides.
            waitForLanding();
            return;
        }
        // The site did not take the account (or has not shown that it did) as often as
        // the budget allows: nothing goes out until the user acts.
        m_facts.loginsStopped = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; %1 logins unconfirmed, automatic logins stopped").arg(m_guard.unconfirmed());
        closeFor("automatic logins are stopped");
        return;
    case RunRules::LoginStep::Submit:
        break;
    }
    qCDebug(lcRefresh).noquote() << what;
    m_loginPage = URL;
    m_loginDocument = WebBrowser1->completedDocument();
    fillLoginFormWhenThere(m_loginDocument, 0);
}

void TFweb::fillLoginFormWhenThere(int document, qint64 waitedMs)
{
    if (m_closeReason || document != m_loginDocument || document != WebBrowser1->completedDocument())
        return;
    const QStringList wanted { QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("ImageButton1") };
    QPointer<TFweb> self(this);
    WebBrowser1->findElements(wanted, m_sites.recruitmentHosts(), [self, document, waitedMs](const QStringList &found) {
        if (!self || self->m_closeReason || document != self->m_loginDocument)
            return;
        constexpr int StepMs = 200;
        if (found.size() < 3 && waitedMs < LoginFormWaitMs) {
            QTimer::singleShot(StepMs, self, [self, document, waitedMs] {
                if (self)
                    self->fillLoginFormWhenThere(document, waitedMs + StepMs);
            });
            return;
        }
        if (found.size() < 3)
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: after %2 ms the login form holds only %3")
                                                .arg(self->m_run)
                                                .arg(waitedMs)
                                                .arg(found.join(QLatin1Char(',')));
        self->fillLoginForm();
    });
}

void TFweb::fillLoginForm()
{
    if (!m_main)
        return;
    const QString user = m_main->userText();
    const QString password = m_main->passwordText();
    const bool byHand = m_mode == Mode::ByHand;
    // From now on every form this window's pages send is checked before it leaves, and,
    // unattended, nothing goes to another host while the account is in the page.
    guardSubmissions();
    m_typedPageOpen = true;
    if (!byHand)
        m_requests->setHoldOtherHosts(true);

    const QStringList hosts = m_sites.recruitmentHosts();
    const int run = m_run;
    const QString loginHost = m_loginPage.host(QUrl::EncodeUnicode)
        + (m_loginPage.port() > 0 ? QLatin1Char(':') + QString::number(m_loginPage.port()) : QString());
    QPointer<TFweb> self(this);
    const auto report = [run, self, loginHost](const char *step, bool click) -> DomCallback {
        return [run, step, click, self, loginHost](const DomResult &result) {
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 login step %2: %3")
                                                .arg(run)
                                                .arg(QLatin1String(step))
                                                .arg(result.ok ? QStringLiteral("done") : result.error);
            if (!self || self->m_closeReason)
                return;
            if (click && !result.ok)
                self->withdrawLogin("the login button was not pressed");
            if (result.error == DomResult::ForeignForm) {
                // The form would take the account elsewhere: nothing is typed into it.
                self->m_facts.formElsewhere = true;
                if (self->m_mode == Mode::Unattended)
                    self->closeFor("the login form points at another site");
            } else if (click && result.error == DomResult::Captcha) {
                // A code box for a person: nothing sent, and nothing will be in this run.
                self->m_facts.captchaWanted = true;
                self->closeFor("the login form wants a code typed by a person");
            } else if (click && !result.ok) {
                // Nothing sent: a required field left empty, or no button to press.
                self->m_facts.formIncomplete = true;
            } else if (click) {
                self->m_sendWait->start();
            } else if (!click && result.ok && self->m_notice && QByteArrayView(step) == "password") {
                self->m_notice->setText(QStringLiteral("已为 %1 填入账号。请在下面的网页上登录（输入验证码等）。"
                                                       "登录成功后，本窗口会自动关闭。")
                                            .arg(loginHost));
            }
        };
    };
    // Three steps; a failing one is passed over and the next still runs. By hand, the user
    // presses the button.
    WebBrowser1->setElementValue(QStringLiteral("u"), user, report("user name", false), hosts);
    WebBrowser1->setElementValue(QStringLiteral("p"), password, report("password", false), hosts);
    if (byHand)
        return;
    // The program's click is the login, whatever the page then sends it with (its form, a
    // script's request): counted, and kept on disk, before the click. Another window may
    // have spent the budget since this one came to the login page.
    if (m_guard.allowedSubmissions(user, password) <= 0) {
        m_facts.loginsStopped = true;
        closeFor("automatic logins are stopped");
        return;
    }
    m_clicked = true;
    ++m_logins;
    m_pagesAtClick = m_pages;
    m_carriersAtClick = m_requests->carriersSent();
    m_guard.submitted(user, password);
    m_guard.departed();
    m_inFlight = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 presses the login button: login %2 of at most %3 "
                                                   "unconfirmed")
                                        .arg(m_run)
                                        .arg(m_guard.unconfirmed())
                                        .arg(LoginGuard::MaxLogins);
    WebBrowser1->clickElement(QStringLiteral("ImageButton1"), 0, report("login button", true), hosts, true);
}

bool TFweb::loginLeft() const
{
    return m_facts.loginPosted || m_requests->carriersSent() > m_carriersAtClick;
}

void TFweb::withdrawLogin(const char *why)
{
    if (m_logins == 0)
        return;
    m_logins = 0;
    m_guard.withdrawn();
    land();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: %2; the login is not counted (%3 unconfirmed)")
                                        .arg(m_run)
                                        .arg(QLatin1String(why))
                                        .arg(m_guard.unconfirmed());
}

void TFweb::clickSettled()
{
    if (m_closeReason || m_logins == 0)
        return;
    if (loginLeft()) {
        m_facts.loginPosted = true;
        // Sent by a script that brought no page yet: wait a while for one.
        if (m_pages == m_pagesAtClick)
            m_settleWait->start();
        return;
    }
    // The click sent nothing: the page meant to send the account where the guard stopped
    // it, or the form wants what the program does not fill.
    withdrawLogin("the login button sent nothing");
    if (m_facts.requestBlocked)
        closeFor("the page's request to another site was stopped");
    else
        m_facts.formIncomplete = true;
}

void TFweb::requestStopped(const QUrl &url, int resourceType, bool carried)
{
    m_facts.requestBlocked = true;
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1: a request (kind %2) to %3 stopped: %4")
               .arg(m_run)
               .arg(resourceType)
               .arg(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                        .toString())
               .arg(QLatin1String(carried ? "its address carries the account" : "the account is in the page"));
}

void TFweb::confirmLogin()
{
    m_confirmed = true;
    m_guard.confirmed();
    Q_EMIT sessionProved();
}

void TFweb::guardSubmissions()
{
    QPointer<TFweb> self(this);
    WebBrowser1->setSubmissionGuard(
        [self](const QUrl &target, bool mainFrame) { return self && self->submissionLeaving(target, mainFrame); });
}

bool TFweb::submissionLeaving(const QUrl &target, bool mainFrame)
{
    if (m_closeReason)
        return false;
    if (!m_sites.isRecruitmentSite(target)) {
        m_facts.formElsewhere = true;
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: a form%2 would go to %3; stopped")
                                            .arg(m_run)
                                            .arg(QLatin1String(mainFrame ? "" : " of a frame"))
                                            .arg(shown(target));
        if (m_mode == Mode::Unattended) {
            // Not from inside the engine's question.
            QTimer::singleShot(0, this, [this] { closeFor("the login form points at another site"); });
        }
        return false;
    }
    if (m_mode == Mode::ByHand || !m_typedPageOpen || !m_main)
        return true;
    if (m_logins == 0) {
        // The page sends the typed account by itself, without the program's click (or
        // after a click that was given back): never counted, never let go.
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1: the page sends the login by itself; stopped").arg(m_run);
        return false;
    }
    if (std::exchange(m_loginSubmitted, true)) {
        // The page sends the login again by itself: one a run.
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: the login again, by the page; stopped").arg(m_run);
        return false;
    }
    m_facts.loginPosted = true;
    m_sendWait->stop();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 sends the login to %2").arg(m_run).arg(shown(target));
    return true;
}

void TFweb::loggedInByHand()
{
    // The site kept the user's login and answered its refresh: the budget is whole again,
    // and later runs ride on the login.
    m_guard.clear();
    Q_EMIT sessionProved();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: logged in by hand").arg(m_run);
    if (m_notice)
        m_notice->setText(QStringLiteral("已登录，网站已接受。本窗口即将关闭。"));
    m_closeReason = "logged in by hand";
    QTimer::singleShot(ByHandDoneMs, this, [this] { close(); });
}
