#pragma once

#include "LoginGuard.h"
#include "RunKind.h"
#include "RunOutcome.h"
#include "RunRules.h"
#include "SiteConfig.h"

#include <QWidget>

class FormGuard;
class LoginByHand;
class MainForm;
class RefreshCall;
class RunLogin;
class QLabel;
class QWebEngineProfile;
class RequestGuard;
class TTimer;
class TWebBrowser;
class UnattendedPage;

// One refresh run: a small window whose whole client area is a browser. It opens the
// recruitment site, logs in through the site's own form when the site asks, runs the
// site's refresh script on the member page, and closes and frees itself a while after that
// or, whatever happens, once its watchdog runs out (Timing). A page that comes as an HTTP
// error or a network error leaves nothing to do on the site: the window closes at once.
// Its parts carry their names as object names ("WebBrowser1", "Timer1", "Timer2").
//
// What the refresh call met decides the run: the window watches the call the script makes
// and its answer from inside the page. A run that posted the login also proves it: once
// the refresh was answered (or its wait is over), the page the run began on is loaded once
// more, and a login page then means the site did not keep the login.
class TFweb : public QWidget {
    Q_OBJECT
public:
    struct Timing {
        int closeAfterScriptMs = 10000; // from the refresh script's run to the close
        int watchdogMs = 60000; // from the window's creation to the close, whatever happens
        int byHandMs = 10 * 60000; // the same, for a window the user logs in by hand
    };

    // An unattended refresh run, or a window the user logs in by hand: shown, it takes the
    // keyboard; the account is filled in where the site asks for it, never sent by the
    // program; it closes once the site shows that it kept the login.
    enum class Mode { Unattended, ByHand };

    // How long a login page's user name, password and button are waited for, after the page
    // is complete (a form built late by the page's script).
    static constexpr int LoginFormWaitMs = 5000;
    // How long a click on the login button may take to send the form.
    static constexpr int SendWaitMs = 3000;
    // How long a window logged into by hand says so before it closes.
    static constexpr int ByHandDoneMs = 2000;
    // Once a run's facts are in, how long its page may go on (its own follow-up requests, a
    // reload) before the window closes; each new page starts it again.
    static constexpr int ClosingGraceMs = 500;
    // How long a closing window waits for its site's storage to be measured (as the window
    // starts, and as its facts come in) and, past its quota, cleared
    // (WebProfile::SiteStorageQuotaBytes), before it closes all the same.
    static constexpr int StorageWaitMs = 2000;

    // The window to log in by hand, where the screen has room for it (its frame included).
    static constexpr QSize ByHandSize { 900, 680 };
    // Where hidden mode puts a window's top edge: above the top of the screen.
    static constexpr int HiddenTop = -1000;
    // The script the member page runs to refresh the listing.
    static const QString RefreshScript;
    // The handler the refresh script calls (the page contract).
    static const QString RefreshHandler;
    static const QString LoginMarker;

    // `main`, `profile` and `guard` must outlive the window (RefreshRuns, which makes the
    // windows, ends them before any of these goes). `ready`, if given, is a page made on
    // `profile` beforehand (its renderer already started), which the window's browser takes.
    TFweb(const MainForm *main, const SiteConfig &sites, QWebEngineProfile *profile, Timing timing, LoginGuard &guard,
        QWidget *parent = nullptr, UnattendedPage *ready = nullptr, Mode mode = Mode::Unattended);
    ~TFweb() override;

    // The program ends with the run still going: it is told as far as it got (已刷新 if the
    // site answered, else 已中断), before the window goes.
    void endWithProgram();

    Mode mode() const { return m_mode; }
    // The line above the page in a window logged into by hand (null otherwise).
    QLabel *notice() const { return m_notice; }

    TWebBrowser *WebBrowser1 = nullptr;
    TTimer *Timer1 = nullptr; // close after the refresh script ran
    TTimer *Timer2 = nullptr; // watchdog

    // Hidden mode, asked for before the window is shown: the window goes above the top
    // of the screen, taken out of the window manager's hands (no frame, no taskbar entry,
    // no focus); its page still counts as visible and runs at full speed. Where the
    // platform cannot place windows (Wayland), it is shown minimised instead.
    void placeOutOfSight();
    bool isPlacedOffScreen() const { return m_offScreen; }

    // Shown, the window loads nothing until releaseStart() (the site's old session is
    // being taken away).
    void holdStart() { m_startHeld = true; }
    void releaseStart();

    // A number that tells this window's diagnostics from those of the others.
    int runNumber() const { return m_run; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The refresh script was run; `ok` is false when it threw or could not run.
    void refreshScriptRun(bool ok);
    // The run's outcome is known (once a run: as soon as it is 已刷新, else as the window
    // closes by its own rules, or as the program ends); not for a window closed by hand.
    // `answer` is the site's words in answer to the refresh call (RunRules::answerWords).
    void ended(RunOutcome outcome, const QString &answer);
    // The site showed that it keeps a login of the account the main window holds now (a
    // run's login kept, or the user's own login by hand).
    void sessionProved();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The run's parts (RunLogin, RefreshCall, FormGuard, LoginByHand) work on its facts.
    friend class RunLogin;
    friend class RefreshCall;
    friend class FormGuard;
    friend class LoginByHand;

    void FormShow();
    void FormClose();
    void Timer1Timer();
    void Timer2Timer();
    void WebBrowser1DocumentComplete(const QUrl &URL);
    void WebBrowser1NavigateError(const QUrl &URL, int StatusCode);
    void WebBrowser1TopDocumentBegun(const QUrl &URL);
    void WebBrowser1OtherProgram(const QUrl &URL);

    // Closes the window for `reason` (the first reason given stands), its site's storage
    // kept within its quota first.
    void closeFor(const char *reason);
    // Measures what the sites' storage holds (away from the GUI thread), for the close.
    void measureStorage();
    // Clears the site's storage from its page, then closes.
    void clearStorage();
    // Whether the window keeps the sites' storage within its quota as it closes: the kind
    // does, and its page is the site's.
    bool boundsStorageNow() const;
    // Closes the window unless it has closed already.
    void closeNow();
    // The run's facts are in: told at once where they make it 已刷新, and the window closes
    // once its page has been quiet for ClosingGraceMs.
    void settle(const char *reason);
    void record(RunOutcome outcome);
    // How the run would end if it ended now by its timers.
    RunOutcome outcome() const;

    const MainForm *m_main;
    SiteConfig m_sites;
    Mode m_mode = Mode::Unattended;
    UnattendedRun m_unattended;
    RunKind *m_kind = &m_unattended; // what the window is there for, as its parts ask it
    QLabel *m_notice = nullptr;
    bool m_typedPageOpen = false; // the page the account was typed into is still there
    RunLogin *m_login = nullptr;
    RefreshCall *m_refresh = nullptr;
    FormGuard *m_forms = nullptr;
    RequestGuard *m_requests = nullptr; // the page's (a child of it)
    bool m_clicked = false; // the program pressed the login button in this run (once at most)
    bool m_loginSubmitted = false; // a form took the login to the site after the click
    bool m_earlyProof = false; // the proof comes before the refresh
    bool m_confirmed = false;
    bool m_recorded = false; // ended() was said
    bool m_refreshTried = false; // the refresh script was run in this run (once at most)
    bool m_inFlight = false; // this window's login is counted in the budget's flight
    const char *m_settling = nullptr; // the facts are in; closing after the grace
    TTimer *m_grace = nullptr;
    qint64 m_storageBytes = 0; // what the sites' storage held when last measured
    int m_measuring = 0; // measures not in yet
    bool m_storageDue = false; // the close waits for the measure
    bool m_closed = false;
    int m_pagesAtClick = 0;
    int m_carriersAtClick = 0;
    int m_handlerAsked = 0; // requests the guard saw go to the refresh handler, before the script
    QUrl m_loginPage; // the login page being filled in
    int m_loginDocument = 0; // the login page being filled in (its document number)
    LoginGuard &m_guard;
    bool m_offScreen = false;
    bool m_startHeld = false;
    bool m_startDue = false; // shown while held: the start page loads once released
    int m_run = 0;
    int m_logins = 0; // logins counted in this run: the program's click (one at most)
    const char *m_closeReason = nullptr;
    QUrl m_startPage; // where the run began
    QString m_token; // carried by this run's reports of its refresh call
    int m_pages = 0; // top-level documents begun
    bool m_answerWaitOver = false; // the refresh's wait for its answer is over
    bool m_proving = false; // the start page is loading once more, to prove the login
    RunRules::CallAnswer m_call;
    QString m_answer; // the site's words in answer to the refresh call
    QString m_callbackWords; // what the page's callback was handed, should the answer have none
    // What the run has met so far, for its outcome.
    RunRules::RunFacts m_facts;
};

// The latest refresh window made (written by RefreshRuns, never read back).
extern TFweb *Fweb;
