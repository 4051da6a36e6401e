#pragma once

#include "RefreshStatus.h"
#include "RunOutcome.h"

#include <QIcon>
#include <QObject>

#include <memory>

class Autostart;
class DesktopNotifier;
class LoginGuard;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWidget;
struct RunRecord;
class RefreshRuns;
class RefreshSchedule;
class TCoolTrayIcon;

// What the tray says and offers: how refreshing goes (the icon's tooltip and warning mark,
// the menu's first line, the main window's status label, a desktop notice when trouble
// begins) and the tray menu. It follows the runs' ends and the schedule's next refresh
// itself, and turns the status's words over at each minute, when the times shown may
// change.
class TrayStatus : public QObject {
    Q_OBJECT
public:
    // The menu and its actions belong to `window`, and carry object names ("TrayMenu",
    // "ActionStatus", "ActionShow", "ActionRefresh", "ActionHistory", "MenuDays" with
    // "ActionEveryDay", "ActionWorkingDays", "ActionDay1" … "ActionDay7", "MenuVary" with
    // "ActionVary0", "ActionVary10", "ActionVary25", "ActionVary50", "ActionPauseHour",
    // "ActionPauseTomorrow", "ActionResume", "ActionLoginByHand", "ActionRetryLogin", "ActionAutostart",
    // "ActionNotify", "ActionQuit");
    // `label` shows the short status. `runs` and `schedule` must outlive this object.
    TrayStatus(QWidget *window, TCoolTrayIcon &tray, QLabel *label, RefreshRuns &runs, RefreshSchedule &schedule);
    ~TrayStatus() override;

    const RefreshStatus &status() const { return m_status; }

    // Shows the status now.
    void update();
    // How refreshing went before this start (oldest first): the last run, the warning mark
    // and the trouble spell go on from there, and nobody is told again.
    void recall(const QList<RunRecord> &runs);

Q_SIGNALS:
    // The menu's items, for the main window to carry out.
    void showRequested();
    void refreshRequested();
    void historyRequested();
    void loginByHandRequested();
    void quitRequested();

private:
    void record(const RunRecord &run);
    void showAutostartState();
    // 刷新日, 随机浮动 and 暂停, which set the schedule.
    void addScheduleItems();

    TCoolTrayIcon &m_tray;
    QLabel *m_label;
    RefreshSchedule &m_schedule;
    LoginGuard &m_guard;
    QIcon m_icon;
    RefreshStatus m_status;
    std::unique_ptr<Autostart> m_autostart;
    std::unique_ptr<DesktopNotifier> m_notifier;
    QTimer *m_nextChange = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_statusAction = nullptr;
    QAction *m_autostartAction = nullptr;
    QAction *m_notifyAction = nullptr;
    QAction *m_retryAction = nullptr;
};
