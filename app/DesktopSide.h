#pragma once

#include "RefreshSchedule.h"
#include "RowStore.h"
#include "RunOutcome.h"
#include "RunTrigger.h"
#include "ScheduleSettings.h"
#include "StoredPassword.h"
#include "TCoolTrayIcon.h"

#include <QObject>
#include <QPointer>

#include <memory>

class HistoryWindow;
class InformationPane;
class NetworkServiceWatcher;
class RefreshState;
class RefreshStatus;
class RunLedger;
class SleepWatcher;
class TFMain;
class TrayMenu;
class TrayStatus;
class TroubleNotice;

// The program's desktop side put together, without the web engine: the main window (with
// the information pane it is given), the schedule with the sleep and network watchers, the
// stored password, the tray's menu and status with the notices, the settings row kept as it
// changes, and the history window. What needs a refresh window it asks for (Refresher,
// which owns the runs, answers); what the runs leave behind it reads from their ledger.
class DesktopSide : public QObject {
    Q_OBJECT
public:
    // The waits of the parts (tests shorten them).
    struct Timing {
        int keyRetryMs = StoredPassword::DefaultRetryMs;
        int sealDelayMs = StoredPassword::DefaultSealDelayMs;
        RefreshSchedule::Timing schedule;
        int trayWaitMs = TCoolTrayIcon::DefaultTrayWaitMs; // at a start in the tray
    };

    // `ledger` must outlive this object; the window takes `pane`.
    DesktopSide(RunLedger &ledger, InformationPane *pane, const Timing &timing, QObject *parent = nullptr);
    ~DesktopSide() override;

    TFMain &window() const { return *m_window; }
    RefreshSchedule &schedule() const { return *m_schedule; }
    StoredPassword &storedPassword() const { return *m_storedPassword; }
    TrayMenu &menu() const { return *m_menu; }
    TrayStatus &tray() const { return *m_tray; }
    // How refreshing goes, which the tray, the window's label and the notice show.
    RefreshState &state() const { return *m_state; }
    const RefreshStatus &status() const;

    // Starts: the schedule as the user set it before, with what the command line gives over
    // it; the status from the run history; then the window shown or, with `minimized`, the
    // tray.
    void start(const ScheduleSettings &given, bool minimized);
    // Brings the main window back (a later start of the program asks for this).
    void bringBack();
    // Opens 最近记录 (or raises it where it is open already).
    void showHistory();

Q_SIGNALS:
    // A run is asked for: the button or the tray menu (Manual), the schedule's tick or the
    // settings panel's click (as the schedule says).
    void refreshRequested(RunTrigger trigger);
    // 在窗口中登录…, from the menu or a notice.
    void loginByHandRequested();
    // A scheduled tick opened no window (offline): a run all the same, as `outcome`.
    void skipped(RunTrigger trigger, RunOutcome outcome);

private:
    void timerTicked();
    void panelClicked();
    // The row is kept once its change is whole: after every handler of the edit (or of the
    // command line's values, all at once) has run, whatever order they run in.
    void keepSchedule();
    void keepScheduleNow();

    // The runs the status is made from at a start.
    static constexpr int RecalledRuns = 50;

    RunLedger &m_ledger;
    RowStore m_rowStore;
    bool m_keepDue = false;
    int m_trayWaitMs = 0;
    StoredPassword *m_storedPassword = nullptr;
    std::unique_ptr<TFMain> m_window;
    RefreshSchedule *m_schedule = nullptr;
    std::unique_ptr<SleepWatcher> m_sleep;
    std::unique_ptr<NetworkServiceWatcher> m_networkService;
    RefreshState *m_state = nullptr;
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<TrayStatus> m_tray;
    std::unique_ptr<TroubleNotice> m_notice;
    QPointer<HistoryWindow> m_history;
};
