#pragma once

#include "LoginGuard.h"
#include "RunJournal.h"
#include "RunLedger.h"
#include "RunOutcome.h"
#include "RunTrigger.h"
#include "SessionOwner.h"
#include "Uweb.h"

#include <QNetworkCookie>

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class MainForm;
class ReadyPage;
class QWebEngineProfile;
struct SiteConfig;

// The owner of the refresh runs: the refresh windows' persistent web profile, every
// refresh window still open, and what the runs leave behind (RunLedger). It makes the
// windows on request and, when it goes, ends the windows still open before their profile
// (a page must never outlive its profile). Every run that ends is written to the history.
class RefreshRuns : public QObject {
    Q_OBJECT
public:
    explicit RefreshRuns(const QString &profileName = QStringLiteral("vlok"), QObject *parent = nullptr);
    ~RefreshRuns() override;

    QWebEngineProfile *profile() const { return m_profile.get(); }
    // What the runs leave behind: the history, the login budget, the runs' ends.
    RunLedger &ledger() { return m_ledger; }
    // What the runs remember of the site's login between windows.
    LoginGuard &loginGuard() { return m_ledger.loginGuard(); }

    // The timings of windows made from now on (tests shorten them).
    void setTiming(TFweb::Timing timing) { m_timing = timing; }

    // Makes a refresh window that reads the account from `main`, places it out of sight
    // when `hidden`, and shows it. The window then frees itself; `main` must outlive it
    // (or call endAll() first).
    TFweb *open(const MainForm *main, const SiteConfig &sites, RunTrigger trigger, bool hidden);

    // Destroys every window still open, at once; their runs are recorded as far as they
    // got (TFweb::endWithProgram).
    void endAll();

    // The user name or the password changed: the site's session of the recruitment hosts
    // goes, so that the next run logs in with what the user typed.
    void accountChanged(const SiteConfig &sites);
    // How long a window waits for the session's cookies to go before it loads anything.
    static constexpr int DropWaitMs = 3000;

    // The page kept ready for the next window, its renderer started, while it is wanted
    // (someone may open a window and wait for it: the main window is on the screen). The
    // next window then shows the site sooner; the page costs a renderer's memory meanwhile.
    ReadyPage &readyPage() { return *m_ready; }

    // A run that opened no window (a scheduled tick while offline) ended, as `outcome`.
    void recordSkipped(RunTrigger trigger, RunOutcome outcome);
    const RunJournal &journal() const { return m_ledger.journal(); }

Q_SIGNALS:
    // A run ended by its own timers (or opened no window), as written to the history.
    void runEnded(const RunRecord &run);
    // The last open window has gone.
    void allEnded();

private:
    void windowGone(QObject *gone);
    // Deletes the cookies of the recruitment hosts; true while their removal is on its way.
    bool dropSession(const SiteConfig &sites);
    void cookieGone(const QNetworkCookie &cookie);
    void record(const RunRecord &run);

    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<ReadyPage> m_ready; // after the profile: it goes first
    RunLedger m_ledger;
    // As objects: a window says it is destroyed once its TFweb part has gone already.
    QList<QPointer<QObject>> m_windows;
    TFweb::Timing m_timing;
    SessionOwner m_owner;
    // The last run's refresh went to the login page: the next one drops the site's session
    // and logs in afresh.
    bool m_freshLoginDue = false;
    QList<QNetworkCookie> m_cookies; // what the profile holds, as it said
    QList<QNetworkCookie> m_dropping; // deleted, their removal not confirmed yet
    QList<QPointer<TFweb>> m_held; // windows waiting for the drop
};
