#pragma once

#include <QObject>

#include <memory>

class Autostart;
class LoginGuard;
class QAction;
class QMenu;
class QWidget;
class RefreshSchedule;

// The tray menu, which the main window's 更多 button opens too: the status line, the window
// and the runs, 刷新日, 随机浮动 and the pauses (which set the schedule), the logins (in the
// window, one more try), 登录时启动 (the desktop's autostart entry), 出错时通知 (kept in the
// settings) and 退出. The menu belongs to `window`; it and its actions carry object names
// ("TrayMenu", "ActionStatus", "ActionShow", "ActionRefresh", "ActionHistory", "MenuDays" with
// "ActionEveryDay", "ActionWorkingDays", "ActionDay1" … "ActionDay7", "MenuVary" with
// "ActionVary0", "ActionVary10", "ActionVary25", "ActionVary50", "ActionPauseHour",
// "ActionPauseTomorrow", "ActionResume", "ActionLoginByHand", "ActionRetryLogin",
// "ActionAutostart", "ActionNotify", "ActionQuit"). `guard` and `schedule` must outlive it.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    TrayMenu(QWidget *window, LoginGuard &guard, RefreshSchedule &schedule);
    ~TrayMenu() override;

    QMenu *menu() const { return m_menu; }
    // The first line, which says how refreshing goes.
    void setStatusText(const QString &text);
    // Whether 出错时通知 is ticked.
    bool notifies() const;

Q_SIGNALS:
    // The items for the program to carry out.
    void showRequested();
    void refreshRequested();
    void historyRequested();
    void loginByHandRequested();
    void quitRequested();
    // The menu is about to show: what it says is to be brought up to date.
    void aboutToShow();

private:
    void showAutostartState();
    void showLoginState();
    void addScheduleItems();

    LoginGuard &m_guard;
    RefreshSchedule &m_schedule;
    std::unique_ptr<Autostart> m_autostart;
    QMenu *m_menu = nullptr;
    QAction *m_statusAction = nullptr;
    QAction *m_autostartAction = nullptr;
    QAction *m_notifyAction = nullptr;
    QAction *m_retryAction = nullptr;
};
