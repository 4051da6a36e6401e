#include "Uweb.h"

#include "Diagnostics.h"
#include "MainForm.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "WindowGeometry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

const QString TFweb::RefreshScript = QStringLiteral("AjaxMethod('/Ajax.ashx', 'get', 'method=ref', ref, '')\r\n");
const QString TFweb::LoginMarker = QStringLiteral("cLogin");

namespace {
const QRect DesignGeometry(345, 171, 468, 404);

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
    LoginGuard &guard, QWidget *parent, UnattendedPage *ready)
    : QWidget(parent, Qt::Window)
    , m_main(main)
    , m_sites(sites)
    , m_guard(guard)
    , m_run(++g_runs)
{
    // Freed when closed; never ends the program when closed; never takes the keyboard
    // from what the user is working in.
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QString());
    setWindowRole(QStringLiteral("refresh"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowIcon(upToSwitcherSize(QGuiApplication::windowIcon()));

    WebBrowser1 = new TWebBrowser(profile, this, ready);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser1);

    Timer1 = new TTimer(timing.closeAfterScriptMs, false, this);
    Timer2 = new TTimer(timing.watchdogMs, true, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer1, &TTimer::OnTimer, this, &TFweb::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TFweb::Timer2Timer);
    connect(WebBrowser1, &TWebBrowser::OnDocumentComplete, this, &TFweb::WebBrowser1DocumentComplete);
    connect(WebBrowser1, &TWebBrowser::OnNavigateError, this, &TFweb::WebBrowser1NavigateError);

    move(DesignGeometry.topLeft());
    resize(DesignGeometry.size());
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
    if (visible && !isVisible() && !m_offScreen)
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
    // Closed by hand, the run says nothing of how refreshing goes.
    const RunOutcome how = m_closeReason ? outcome() : RunOutcome::None;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 closed (%2)%3")
                                        .arg(m_run)
                                        .arg(QLatin1String(m_closeReason ? m_closeReason : "by hand"))
                                        .arg(how == RunOutcome::None ? QString()
                                                                     : QStringLiteral(": ") + RunOutcomes::text(how));
    FormClose();
    QWidget::closeEvent(event);
    if (how != RunOutcome::None)
        Q_EMIT ended(how);
}

RunOutcome TFweb::outcome() const
{
    return RunRules::outcome(m_facts);
}

void TFweb::FormShow()
{
    // The channel is chosen once, when the window is shown.
    const bool training = m_main && m_main->trainingChannelChecked();
    WebBrowser1->Navigate(training ? m_sites.trainingLoginPage() : m_sites.hrStartPage());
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

void TFweb::WebBrowser1DocumentComplete(const QUrl &URL)
{
    // Closing: whatever still completes is not acted on.
    if (m_closeReason)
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
    if (address.contains(LoginMarker, Qt::CaseSensitive)) {
        handleLoginPage(URL, onSite);
        return;
    }

    // A member page: run the site's refresh; once it ran, close 10 s later.
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: member page").arg(m_run).arg(shown(URL));
    const bool afterLogin = m_logins > 0;
    QPointer<TFweb> self(this);
    WebBrowser1->execScript(
        RefreshScript, QStringLiteral("JavaScript"), [self, afterLogin, onSite](const DomResult &result) {
            if (!self)
                return;
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 refresh script: %2")
                                                .arg(self->m_run)
                                                .arg(result.ok ? QStringLiteral("ran") : result.error);
            if (result.ok) {
                self->m_facts.scriptRan = true;
                // The site's own page ran its refresh after the submission: the login was
                // good, and the budget of unconfirmed submissions is whole again.
                if (afterLogin && onSite)
                    self->m_guard.confirmed();
                self->Timer1->setEnabled(true);
            } else {
                self->m_facts.scriptFailed = true;
                // Neither the login page nor a member page after the submission: the
                // site's own page of refusal.
                self->m_facts.refusedElsewhere = self->m_facts.refusedElsewhere || afterLogin;
            }
            Q_EMIT self->refreshScriptRun(result.ok);
        });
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
    page.postedThisRun = m_logins > 0;
    page.keyWithheld = onSite && m_main->passwordWithheld();
    page.accountEmpty = user.isEmpty() || password.isEmpty();
    page.allowedSubmissions = onSite ? m_guard.allowedSubmissions(user, password) : 0;
    switch (RunRules::onLoginPage(page)) {
    case RunRules::LoginStep::Foreign:
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" on a foreign host; nothing typed");
        return;
    case RunRules::LoginStep::Refused:
        // The site answered this run's submission with its login page: the account was
        // refused. Nothing more is sent in this run, and there is nothing to wait for.
        m_facts.loginRefused = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral(" again after this run's login; refused (%1 logins unconfirmed)")
                      .arg(m_guard.unconfirmed());
        closeFor("the login was refused");
        return;
    case RunRules::LoginStep::KeyWithheld:
        m_facts.keyWithheld = true;
        qCDebug(lcRefresh).noquote() << what + QStringLiteral("; the stored password is not open yet, nothing typed");
        return;
    case RunRules::LoginStep::AccountEmpty:
        m_facts.accountEmpty = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; the user name or password box is empty, nothing typed");
        return;
    case RunRules::LoginStep::HeldBack:
        // The site did not take the account (or has not answered yet) as often as the
        // budget allows: held back until the hour has passed.
        m_facts.loginHeldBack = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; %1 logins unconfirmed, nothing typed until an hour after the last")
                      .arg(m_guard.unconfirmed());
        closeFor("logins are held back");
        return;
    case RunRules::LoginStep::Submit:
        break;
    }
    ++m_logins;
    // Counted (and kept on disk) before anything goes out.
    m_guard.submitted(user, password);
    qCDebug(lcRefresh).noquote() << what
            + QStringLiteral("; login %1 of at most %2 unconfirmed")
                  .arg(m_guard.unconfirmed())
                  .arg(LoginGuard::MaxLogins);

    const QStringList hosts = m_sites.recruitmentHosts();
    const int run = m_run;
    const auto report = [run](const char *step) -> DomCallback {
        if (!lcRefresh().isDebugEnabled())
            return {};
        return [run, step](const DomResult &result) {
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 login step %2: %3")
                                                .arg(run)
                                                .arg(QLatin1String(step))
                                                .arg(result.ok ? QStringLiteral("done") : result.error);
        };
    };
    // Three steps; a failing one is passed over and the next still runs.
    WebBrowser1->setElementValue(QStringLiteral("u"), user, report("user name"), hosts);
    WebBrowser1->setElementValue(QStringLiteral("p"), password, report("password"), hosts);
    WebBrowser1->clickElement(QStringLiteral("ImageButton1"), 0, report("login button"), hosts);
}
