#include "RunLogin.h"

#include "Diagnostics.h"
#include "FormGuard.h"
#include "LoginByHand.h"
#include "LoginGuard.h"
#include "MainForm.h"
#include "RefreshCall.h"
#include "RequestGuard.h"
#include "RunAddress.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "Uweb.h"

#include <QPointer>

using RunAddress::shown;

RunLogin::RunLogin(TFweb &window)
    : QObject(&window)
    , w(window)
{
    m_sendWait = new TTimer(TFweb::SendWaitMs, false, this);
    m_sendWait->setSingleShot(true);
    connect(m_sendWait, &TTimer::OnTimer, this, &RunLogin::clickSettled);
    m_settleWait = new TTimer(TFweb::LoginFormWaitMs, false, this);
    m_settleWait->setSingleShot(true);
    connect(m_settleWait, &TTimer::OnTimer, this, [this] {
        // A login sent by the page's script that brought no page: what the site made of it
        // is seen on the start page.
        if (!w.m_closeReason && w.m_pages == w.m_pagesAtClick && !w.m_facts.loginKept.has_value() && !w.m_proving)
            w.m_refresh->proveLoginWhenDue(true);
    });
}

void RunLogin::pressed()
{
    m_sendWait->start();
}

void RunLogin::stopSendWait()
{
    m_sendWait->stop();
}

void RunLogin::waitForAPage()
{
    m_settleWait->start();
}

void RunLogin::land()
{
    if (std::exchange(w.m_inFlight, false))
        w.m_guard.landed();
}

void RunLogin::waitForLanding()
{
    if (m_landingWait)
        return;
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1 waits for %2 login(s) in flight").arg(w.m_run).arg(w.m_guard.inFlight());
    m_landingWait = connect(&w.m_guard, &LoginGuard::changed, this, [this] {
        if (w.m_closeReason || !w.m_main)
            return;
        const bool room = w.m_guard.allowedSubmissions(w.m_main->userText(), w.m_main->passwordText()) > 0;
        if (!room && w.m_guard.inFlight() > 0)
            return;
        disconnect(std::exchange(m_landingWait, {}));
        if (!room) {
            w.m_facts.loginsStopped = true;
            w.closeFor("automatic logins are stopped");
            return;
        }
        // The login in flight went through (or room came): the start page once more.
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: the logins in flight landed; %2 once more")
                                            .arg(w.m_run)
                                            .arg(shown(w.m_startPage));
        w.WebBrowser1->Navigate(w.m_startPage);
    });
}

void RunLogin::handleLoginPage(const QUrl &URL, bool onSite)
{
    const QString what = QStringLiteral("window %1 completed %2: login page").arg(w.m_run).arg(shown(URL));
    // The account goes only to the recruitment site's own pages: the page that receives
    // it checks its own host before anything is typed.
    onSite = onSite && w.m_main;
    const QString user = onSite ? w.m_main->userText() : QString();
    const QString password = onSite ? w.m_main->passwordText() : QString();
    RunRules::LoginPage page;
    page.onRecruitmentSite = onSite;
    if (w.m_clicked && w.m_kind->pressesLogin() && w.m_logins == 0) {
        // This run's click sent nothing, and a run clicks once.
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" again; this run's login button sent nothing");
        w.closeFor("the login page came again");
        return;
    }
    page.postedThisRun = w.m_logins > 0 && w.m_kind->pressesLogin();
    page.keyWithheld = onSite && w.m_main->passwordWithheld();
    page.accountEmpty = user.isEmpty() || password.isEmpty();
    // The user's own login is theirs: the budget does not hold it back.
    page.allowedSubmissions = !onSite ? 0
        : !w.m_kind->pressesLogin()   ? LoginGuard::MaxLogins
                                      : w.m_guard.allowedSubmissions(user, password);
    switch (RunRules::onLoginPage(page)) {
    case RunRules::LoginStep::Foreign:
        qCDebug(lcRefresh).noquote() << what + QStringLiteral(" on a foreign host; nothing typed");
        return;
    case RunRules::LoginStep::Refused:
        // The site answered this run's submission with its login page: the account was
        // refused. Nothing more is sent in this run, and there is nothing to wait for.
        w.m_facts.loginRefused = true;
        land();
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral(" again after this run's login; refused (%1 logins unconfirmed)")
                      .arg(w.m_guard.unconfirmed());
        w.closeFor("the login was refused");
        return;
    case RunRules::LoginStep::KeyWithheld:
        // Nothing to type, and nothing will come in this run: it ends at once.
        w.m_facts.keyWithheld = true;
        w.m_facts.keyUnreadable = w.m_main->passwordUnreadable();
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; the stored password %1, nothing typed")
                      .arg(QLatin1String(w.m_facts.keyUnreadable ? "cannot be opened" : "is not open yet"));
        w.closeFor("no password to type");
        return;
    case RunRules::LoginStep::AccountEmpty:
        w.m_facts.accountEmpty = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; the user name or password box is empty, nothing typed");
        return;
    case RunRules::LoginStep::Stopped:
        if (w.m_kind->pressesLogin() && w.m_guard.inFlight() > 0) {
            // Another window's login is about to be proved: its fate decides.
            waitForLanding();
            return;
        }
        // The site did not take the account (or has not shown that it did) as often as
        // the budget allows: nothing goes out until the user acts.
        w.m_facts.loginsStopped = true;
        qCDebug(lcRefresh).noquote() << what
                + QStringLiteral("; %1 logins unconfirmed, automatic logins stopped").arg(w.m_guard.unconfirmed());
        w.closeFor("automatic logins are stopped");
        return;
    case RunRules::LoginStep::Submit:
        break;
    }
    qCDebug(lcRefresh).noquote() << what;
    w.m_loginPage = URL;
    w.m_loginDocument = w.WebBrowser1->completedDocument();
    fillLoginFormWhenThere(w.m_loginDocument, 0);
}

void RunLogin::fillLoginFormWhenThere(int document, qint64 waitedMs)
{
    if (w.m_closeReason || document != w.m_loginDocument || document != w.WebBrowser1->completedDocument())
        return;
    const QStringList wanted { QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("ImageButton1") };
    QPointer<TFweb> self(&w);
    w.WebBrowser1->findElements(
        wanted, w.m_sites.recruitmentHosts(), [self, document, waitedMs](const QStringList &found) {
            if (!self || self->m_closeReason || document != self->m_loginDocument)
                return;
            constexpr int StepMs = 200;
            if (found.size() < 3 && waitedMs < TFweb::LoginFormWaitMs) {
                TTimer::singleShot(StepMs, self, [self, document, waitedMs] {
                    if (self)
                        self->m_login->fillLoginFormWhenThere(document, waitedMs + StepMs);
                });
                return;
            }
            if (found.size() < 3)
                qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: after %2 ms the login form holds only %3")
                                                    .arg(self->m_run)
                                                    .arg(waitedMs)
                                                    .arg(found.join(QLatin1Char(',')));
            self->m_login->fillLoginForm();
        });
}

void RunLogin::fillLoginForm()
{
    if (!w.m_main)
        return;
    const QString user = w.m_main->userText();
    const QString password = w.m_main->passwordText();
    const bool byHand = !w.m_kind->pressesLogin();
    // From now on every form this window's pages send is checked before it leaves, and,
    // unattended, nothing goes to another host while the account is in the page.
    w.m_forms->guardSubmissions();
    w.m_typedPageOpen = true;
    if (!byHand)
        w.m_requests->setHoldOtherHosts(true);

    const QStringList hosts = w.m_sites.recruitmentHosts();
    const int run = w.m_run;
    const QString loginHost = w.m_loginPage.host(QUrl::EncodeUnicode)
        + (w.m_loginPage.port() > 0 ? QLatin1Char(':') + QString::number(w.m_loginPage.port()) : QString());
    QPointer<TFweb> self(&w);
    const auto report = [run, self, loginHost](const char *step, bool click) -> DomCallback {
        return [run, step, click, self, loginHost](const DomResult &result) {
            qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 login step %2: %3")
                                                .arg(run)
                                                .arg(QLatin1String(step))
                                                .arg(result.ok ? QStringLiteral("done") : result.error);
            if (!self || self->m_closeReason)
                return;
            if (click && !result.ok)
                self->m_login->withdrawLogin("the login button was not pressed");
            if (result.error == DomResult::ForeignForm) {
                // The form would take the account elsewhere: nothing is typed into it.
                self->m_facts.formElsewhere = true;
                if (self->m_kind->endsOnItsFacts())
                    self->closeFor("the login form points at another site");
            } else if (click && result.error == DomResult::Captcha) {
                // A code box for a person: nothing sent, and nothing will be in this run.
                self->m_facts.captchaWanted = true;
                self->closeFor("the login form wants a code typed by a person");
            } else if (click && !result.ok) {
                // Nothing sent: a required field left empty, or no button to press.
                self->m_facts.formIncomplete = true;
            } else if (click) {
                self->m_login->pressed();
            } else if (!click && result.ok && QByteArrayView(step) == "password") {
                self->m_kind->filledFor(loginHost);
            }
        };
    };
    // Three steps; a failing one is passed over and the next still runs. By hand, the user
    // presses the button.
    w.WebBrowser1->setElementValue(QStringLiteral("u"), user, report("user name", false), hosts);
    w.WebBrowser1->setElementValue(QStringLiteral("p"), password, report("password", false), hosts);
    if (byHand)
        return;
    // The program's click is the login, whatever the page then sends it with (its form, a
    // script's request): counted, and kept on disk, before the click. Another window may
    // have spent the budget since this one came to the login page.
    if (w.m_guard.allowedSubmissions(user, password) <= 0) {
        w.m_facts.loginsStopped = true;
        w.closeFor("automatic logins are stopped");
        return;
    }
    w.m_clicked = true;
    ++w.m_logins;
    w.m_pagesAtClick = w.m_pages;
    w.m_carriersAtClick = w.m_requests->carriersSent();
    w.m_guard.submitted(user, password);
    w.m_guard.departed();
    w.m_inFlight = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 presses the login button: login %2 of at most %3 "
                                                   "unconfirmed")
                                        .arg(w.m_run)
                                        .arg(w.m_guard.unconfirmed())
                                        .arg(LoginGuard::MaxLogins);
    w.WebBrowser1->clickElement(QStringLiteral("ImageButton1"), 0, report("login button", true), hosts, true);
}

bool RunLogin::loginLeft() const
{
    return w.m_facts.loginPosted || w.m_requests->carriersSent() > w.m_carriersAtClick;
}

void RunLogin::withdrawLogin(const char *why)
{
    if (w.m_logins == 0)
        return;
    w.m_logins = 0;
    w.m_guard.withdrawn();
    land();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: %2; the login is not counted (%3 unconfirmed)")
                                        .arg(w.m_run)
                                        .arg(QLatin1String(why))
                                        .arg(w.m_guard.unconfirmed());
}

void RunLogin::clickSettled()
{
    if (w.m_closeReason || w.m_logins == 0)
        return;
    if (loginLeft()) {
        w.m_facts.loginPosted = true;
        // Sent by a script that brought no page yet: wait a while for one.
        if (w.m_pages == w.m_pagesAtClick)
            waitForAPage();
        return;
    }
    // The click sent nothing: the page meant to send the account where the guard stopped
    // it, or the form wants what the program does not fill.
    withdrawLogin("the login button sent nothing");
    if (w.m_facts.requestBlocked)
        w.closeFor("the page's request to another site was stopped");
    else
        w.m_facts.formIncomplete = true;
}
