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
    // "ActionStatus", "ActionShow", "ActionRefresh", "ActionHistory", "ActionAutostart",
    // "ActionNotify", "ActionQuit");
    // `label` shows the short status. `runs` and `schedule` must outlive this object.
    TrayStatus(QWidget *window, TCoolTrayIcon &tray, QLabel *label, RefreshRuns &runs, RefreshSchedule &schedule);
    ~TrayStatus() override;

    const RefreshStatus &status() const { return m_status; }

    // Shows the status now.
    void update();
    // What the autostart entry passes to the program (the settings row's values).
    void setStartArguments(const QStringList &arguments);

Q_SIGNALS:
    // The menu's items, for the main window to carry out.
    void showRequested();
    void refreshRequested();
    void historyRequested();
    void quitRequested();

private:
    void record(RunOutcome outcome);
    void showAutostartState();

    TCoolTrayIcon &m_tray;
    QLabel *m_label;
    RefreshSchedule &m_schedule;
    LoginGuard &m_guard;
    bool m_holdTold = false; // the desktop was told of the logins held back now
    QIcon m_icon;
    RefreshStatus m_status;
    std::unique_ptr<Autostart> m_autostart;
    std::unique_ptr<DesktopNotifier> m_notifier;
    QTimer *m_minute = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_statusAction = nullptr;
    QAction *m_autostartAction = nullptr;
    QAction *m_notifyAction = nullptr;
};
