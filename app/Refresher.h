#pragma once

#include "RefreshSchedule.h"
#include "RefreshStatus.h"
#include "RowStore.h"
#include "RunTrigger.h"
#include "ScheduleSettings.h"
#include "SiteConfig.h"
#include "StoredPassword.h"
#include "TCoolTrayIcon.h"

#include <QObject>
#include <QPointer>

#include <memory>

class HistoryWindow;
class NetworkServiceWatcher;
class QWebEngineProfile;
class RefreshRuns;
class SleepWatcher;
class TFMain;
class TFweb;
class TrayMenu;
class TrayStatus;

// The program put together, in one place: the parts that outlive any window (the refresh
// runs with their web profile and history, the schedule with the sleep and network
// watchers, the stored password, what the tray says, the information pane's profile) and
// the main window, made here and wired here. main() makes one; the tests and the bench make
// theirs and reach the parts through it.
class Refresher : public QObject {
    Q_OBJECT
public:
    // The waits of the program's parts (tests shorten them).
    struct Timing {
        int keyRetryMs = StoredPassword::DefaultRetryMs;
        int sealDelayMs = StoredPassword::DefaultSealDelayMs;
        RefreshSchedule::Timing schedule;
        int trayWaitMs = TCoolTrayIcon::DefaultTrayWaitMs; // at a start in the tray
    };

    // With refresh runs of its own, on the hosts of the settings.
    Refresher();
    // On refresh runs that outlive it (tests keep one web profile over many windows).
    Refresher(RefreshRuns &runs, const SiteConfig &sites);
    Refresher(RefreshRuns &runs, const SiteConfig &sites, const Timing &timing);
    ~Refresher() override;

    TFMain &window() const { return *m_window; }
    RefreshRuns &runs() const { return m_runs; }
    RefreshSchedule &schedule() const { return *m_schedule; }
    StoredPassword &storedPassword() const { return *m_storedPassword; }
    TrayStatus &tray() const { return *m_tray; }
    // How refreshing goes, as the tray says it.
    const RefreshStatus &status() const;
    // The information pane's own off-the-record profile.
    QWebEngineProfile *paneProfile() const { return m_paneProfile.get(); }

    // The hosts the next refresh windows and the pane use.
    void setSites(const SiteConfig &sites);
    // Starts the program: the schedule as the user set it before, with what the command
    // line gives over it; the status from the run history; then the window shown or, with
    // `minimized`, the tray.
    void start(const ScheduleSettings &given, bool minimized);
    // Brings the main window back (a later start of the program asks for this).
    void bringBack();
    // Opens 最近记录 (or raises it where it is open already).
    void showHistory();
    // Makes a refresh window for `trigger` and shows it; none where the site's address in
    // the settings does not read (the run is recorded as such).
    TFweb *openRefreshWindow(RunTrigger trigger);
    // 在窗口中登录…: the one window the user logs in by hand (raised where it is open);
    // none, as above, where the site's address does not read.
    TFweb *openLoginWindow();

Q_SIGNALS:
    // A refresh window was created and shown.
    void refreshWindowOpened(TFweb *window);

private:
    void build(const Timing &timing);
    void timerTicked();
    void panelClicked();
    void keepSchedule();

    // The runs the status is made from at a start.
    static constexpr int RecalledRuns = 50;

    std::unique_ptr<RefreshRuns> m_ownRuns;
    RefreshRuns &m_runs;
    SiteConfig m_sites;
    RowStore m_rowStore;
    bool m_starting = false;
    int m_trayWaitMs = 0;
    std::unique_ptr<QWebEngineProfile> m_paneProfile;
    StoredPassword *m_storedPassword = nullptr;
    std::unique_ptr<TFMain> m_window;
    RefreshSchedule *m_schedule = nullptr;
    std::unique_ptr<SleepWatcher> m_sleep;
    std::unique_ptr<NetworkServiceWatcher> m_networkService;
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<TrayStatus> m_tray;
    QPointer<HistoryWindow> m_history;
    QPointer<TFweb> m_loginWindow;
};
