#include "RefreshCall.h"

#include "Diagnostics.h"
#include "LoginByHand.h"
#include "LoginGuard.h"
#include "MainForm.h"
#include "RequestGuard.h"
#include "RunAddress.h"
#include "RunLogin.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "Uweb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

using RunAddress::shown;

RefreshCall::RefreshCall(TFweb &window)
    : QObject(&window)
    , w(window)
{
}

void RefreshCall::runRefresh(const QUrl &URL)
{
    if (w.m_refreshTried) {
        // One refresh call a run, whatever pages the site loads after it: they are watched.
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: the refresh ran in this run already")
                                            .arg(w.m_run)
                                            .arg(shown(URL));
        return;
    }
    w.m_refreshTried = true;
    w.m_handlerAsked = w.m_requests->watchedSent();
    // A member page: run the site's refresh; the run ends once its answer is judged, or
    // 10 s after it ran.
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 completed %2: member page%3")
                                        .arg(w.m_run)
                                        .arg(shown(URL))
                                        .arg(QLatin1String(
                                            w.WebBrowser1->completedBeforeLoad() ? ", its load not over" : ""));
    QPointer<TFweb> self(&w);
    w.WebBrowser1->execObservedScript(TFweb::RefreshScript, QStringLiteral("JavaScript"), w.m_token,
        TFweb::RefreshHandler, [self](const DomResult &result) {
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
            if (!result.ok && !self->m_facts.callSent && self->m_logins == 0 && self->m_kind->endsOnItsFacts())
                self->settle("the refresh script failed");
            else
                self->m_refresh->proveLoginWhenDue();
        });
}

void RefreshCall::WebBrowser1CallReported(const QString &report)
{
    if (w.m_closeReason)
        return;
    const QJsonObject o = QJsonDocument::fromJson(report.toUtf8()).object();
    // The page's own reports carry this run's token; anything else is not ours.
    if (o.value(QLatin1String("token")).toString() != w.m_token || w.m_token.isEmpty())
        return;
    const QString kind = o.value(QLatin1String("kind")).toString();
    const QString text = o.value(QLatin1String("text")).toString();
    QStringList secrets;
    if (w.m_main)
        secrets << w.m_main->passwordText() << w.m_main->userText();
    if (kind == QLatin1String("sent")) {
        w.m_facts.callSent = true;
        if (w.m_call.requested.isEmpty())
            w.m_call.requested = QUrl(o.value(QLatin1String("url")).toString());
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1 refresh call sent to %2").arg(w.m_run).arg(shown(w.m_call.requested));
        return;
    }
    if (kind == QLatin1String("ref")) {
        w.m_callbackWords = RunRules::answerWords(text, secrets);
        // A call the page made through a script tag (JSONP): no request of the page's own
        // was seen, but the guard saw the handler asked, and `ref` got its answer's words.
        if (w.m_facts.callSent || w.m_facts.call.has_value() || w.m_requests->watchedSent() <= w.m_handlerAsked)
            return;
        w.m_facts.callSent = true;
        w.m_call.requested = w.m_startPage.resolved(QUrl(TFweb::RefreshHandler));
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1: the refresh was answered through a script").arg(w.m_run);
    } else if (kind != QLatin1String("answer")) {
        return;
    }
    // A refresh answered once stays answered, whatever a later page's call meets.
    if (w.m_facts.call == RunRules::CallVerdict::Answered)
        return;
    RunRules::CallAnswer answer = w.m_call;
    const bool throughScript = kind == QLatin1String("ref");
    answer.status = throughScript ? 200 : o.value(QLatin1String("status")).toInt();
    answer.finalUrl = throughScript ? w.m_call.requested : QUrl(o.value(QLatin1String("url")).toString());
    if (answer.finalUrl.isEmpty())
        answer.finalUrl = answer.requested;
    answer.onRecruitmentSite = w.m_sites.isRecruitmentSite(answer.finalUrl);
    answer.text = text;
    const RunRules::CallVerdict verdict = RunRules::judgeCall(answer);
    w.m_facts.call = verdict;
    QString words = RunRules::answerWords(text, secrets);
    if (words.isEmpty())
        words = w.m_callbackWords;
    if (answer.status > 0 && (answer.status < 200 || answer.status > 299))
        words = RunRules::answerWords(QStringLiteral("HTTP %1 %2").arg(answer.status).arg(words));
    w.m_answer = words;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 refresh answered: status %2 from %3 (%4)")
                                        .arg(w.m_run)
                                        .arg(answer.status)
                                        .arg(shown(answer.finalUrl))
                                        .arg(QLatin1String(verdict == RunRules::CallVerdict::Answered ? "answered"
                                                : verdict == RunRules::CallVerdict::ToLoginPage
                                                ? "sent to the login page"
                                                : verdict == RunRules::CallVerdict::Refused ? "refused"
                                                                                            : "no answer"));
    if (w.m_logins == 0 && w.m_kind->endsOnItsFacts())
        w.settle("the refresh was answered");
    else
        proveLoginWhenDue();
}

void RefreshCall::proveLoginWhenDue(bool beforeRefresh)
{
    // Where the person logs in, every answered refresh is proved: they may have logged in
    // before.
    const bool byHand = !w.m_kind->endsOnItsFacts();
    if ((w.m_logins == 0 && !byHand) || w.m_proving || w.m_closeReason)
        return;
    if (!byHand && w.m_facts.loginKept.has_value()) {
        // Proved before the refresh: the refresh's answer confirms it.
        if (!w.m_confirmed && RunRules::loginConfirmed(w.m_facts))
            confirmLogin();
        if (w.m_facts.call.has_value() || w.m_answerWaitOver || w.m_facts.scriptFailed)
            w.settle("the login was proved");
        return;
    }
    if (beforeRefresh) {
        w.m_proving = true;
        w.m_earlyProof = true;
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 loads %2 once more: did the page's login go through?")
                                            .arg(w.m_run)
                                            .arg(shown(w.m_startPage));
        w.WebBrowser1->Navigate(w.m_startPage);
        return;
    }
    if (byHand && w.m_facts.call != RunRules::CallVerdict::Answered)
        return;
    const bool due = (w.m_facts.scriptRan && (w.m_facts.call.has_value() || w.m_answerWaitOver))
        || (w.m_facts.scriptFailed && !w.m_facts.scriptRan && w.m_answerWaitOver);
    if (!due)
        return;
    w.m_proving = true;
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 loads %2 once more: did the site keep the login?")
                                        .arg(w.m_run)
                                        .arg(shown(w.m_startPage));
    w.WebBrowser1->Navigate(w.m_startPage);
}

void RefreshCall::judgeProof(bool askedForLogin)
{
    w.m_facts.loginKept = !askedForLogin;
    if (!w.m_kind->endsOnItsFacts()) {
        if (!askedForLogin)
            w.m_kind->loginProved();
        return;
    }
    const bool confirmed = RunRules::loginConfirmed(w.m_facts);
    // Only a kept login whose refresh was answered gives the budget back; until then the
    // submission stays counted, whatever page came after it. A kept login is the session
    // later runs ride on, whatever its refresh met.
    if (confirmed)
        confirmLogin();
    else if (!askedForLogin)
        Q_EMIT w.sessionProved();
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1: the site %2 the login%3")
               .arg(w.m_run)
               .arg(QLatin1String(askedForLogin ? "did not keep" : "kept"))
               .arg(confirmed ? QStringLiteral(", confirmed")
                              : QStringLiteral("; %1 logins unconfirmed").arg(w.m_guard.unconfirmed()));
    // A refused login leaves nothing to wait for; a kept one closes as any run does, the
    // time after its script (now, if that is over or no script ran); one proved before its
    // refresh goes on to it.
    w.m_login->land();
    if (w.m_earlyProof && !askedForLogin)
        return;
    if (askedForLogin)
        w.closeFor("the site did not keep the login");
    else
        w.settle("the login was proved");
}

void RefreshCall::confirmLogin()
{
    w.m_confirmed = true;
    w.m_guard.confirmed();
    Q_EMIT w.sessionProved();
}
