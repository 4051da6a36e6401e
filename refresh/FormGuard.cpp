#include "FormGuard.h"

#include "Diagnostics.h"
#include "LoginGuard.h"
#include "MainForm.h"
#include "RunAddress.h"
#include "RunLogin.h"
#include "TWebBrowser.h"
#include "Uweb.h"

#include <QTimer>

using RunAddress::shown;

FormGuard::FormGuard(TFweb &window)
    : QObject(&window)
    , w(window)
{
}

void FormGuard::requestStopped(const QUrl &url, int resourceType, bool carried)
{
    w.m_facts.requestBlocked = true;
    qCDebug(lcRefresh).noquote()
        << QStringLiteral("window %1: a request (kind %2) to %3 stopped: %4")
               .arg(w.m_run)
               .arg(resourceType)
               .arg(url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                        .toString())
               .arg(QLatin1String(carried ? "its address carries the account" : "the account is in the page"));
}

void FormGuard::guardSubmissions()
{
    QPointer<TFweb> self(&w);
    w.WebBrowser1->setSubmissionGuard([self](const QUrl &target, bool mainFrame) {
        return self && self->m_forms->submissionLeaving(target, mainFrame);
    });
}

bool FormGuard::submissionLeaving(const QUrl &target, bool mainFrame)
{
    if (w.m_closeReason)
        return false;
    if (!w.m_sites.isRecruitmentSite(target)) {
        w.m_facts.formElsewhere = true;
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: a form%2 would go to %3; stopped")
                                            .arg(w.m_run)
                                            .arg(QLatin1String(mainFrame ? "" : " of a frame"))
                                            .arg(shown(target));
        if (w.m_kind->endsOnItsFacts()) {
            // Not from inside the engine's question.
            QTimer::singleShot(0, this, [this] { w.closeFor("the login form points at another site"); });
        }
        return false;
    }
    if (!w.m_kind->pressesLogin() || !w.m_typedPageOpen || !w.m_main)
        return true;
    if (w.m_logins == 0) {
        // The page sends the typed account by itself, without the program's click (or
        // after a click that was given back): never counted, never let go.
        qCDebug(lcRefresh).noquote()
            << QStringLiteral("window %1: the page sends the login by itself; stopped").arg(w.m_run);
        return false;
    }
    if (std::exchange(w.m_loginSubmitted, true)) {
        // The page sends the login again by itself: one a run.
        qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: the login again, by the page; stopped").arg(w.m_run);
        return false;
    }
    w.m_facts.loginPosted = true;
    w.m_login->stopSendWait();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 sends the login to %2").arg(w.m_run).arg(shown(target));
    return true;
}
