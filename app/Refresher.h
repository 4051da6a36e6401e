#pragma once

#include "DesktopSide.h"
#include "RefreshStatus.h"
#include "RunTrigger.h"
#include "ScheduleSettings.h"
#include "SiteConfig.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DesktopSide;
class QWebEngineProfile;
class RefreshRuns;
class TFMain;
class TFweb;
class TrayStatus;

// The program put together, in one place: the refresh runs with their web profile and
// history, the desktop side (DesktopSide: the main window, the schedule, the stored
// password, the tray) with the engine's information pane and its profile, wired here.
// main() makes one; the tests and the bench make theirs and reach the parts through it.
class Refresher : public QObject {
    Q_OBJECT
public:
    // The waits of the program's parts (tests shorten them).
    using Timing = DesktopSide::Timing;

    // With refresh runs of its own, on the hosts of the settings.
    Refresher();
    // On refresh runs that outlive it (tests keep one web profile over many windows).
    Refresher(RefreshRuns &runs, const SiteConfig &sites);
    Refresher(RefreshRuns &runs, const SiteConfig &sites, const Timing &timing);
    ~Refresher() override;

    DesktopSide &desktop() const { return *m_desktop; }
    TFMain &window() const;
    RefreshRuns &runs() const { return m_runs; }
    RefreshSchedule &schedule() const;
    StoredPassword &storedPassword() const;
    TrayStatus &tray() const;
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

    std::unique_ptr<RefreshRuns> m_ownRuns;
    RefreshRuns &m_runs;
    SiteConfig m_sites;
    // The pane's profile outlives the desktop side, whose window holds the pane.
    std::unique_ptr<QWebEngineProfile> m_paneProfile;
    std::unique_ptr<DesktopSide> m_desktop;
    QPointer<TFweb> m_loginWindow;
};
