#pragma once

#include "RefreshStatus.h"
#include "RunOutcome.h"

#include <QIcon>
#include <QObject>

#include <memory>

class DesktopNotifier;
class LoginGuard;
class QLabel;
class TTimer;
class QWidget;
struct RunRecord;
class RunLedger;
class RefreshSchedule;
class TCoolTrayIcon;
class TrayMenu;

// What the tray says: how refreshing goes (the icon's tooltip and warning mark, the menu's
// first line, the main window's status label) and a desktop notice when trouble begins.
// It follows the runs' ends and the schedule's next refresh itself, and turns the status's
// words over when the times shown may change.
class TrayStatus : public QObject {
    Q_OBJECT
public:
    // `label` shows the short status; `menu` is the tray's. `runs`, `schedule` and `menu`
    // must outlive this object.
    TrayStatus(QWidget *window, TCoolTrayIcon &tray, TrayMenu &menu, QLabel *label, RunLedger &runs,
        RefreshSchedule &schedule);
    ~TrayStatus() override;

    const RefreshStatus &status() const { return m_status; }

    // Shows the status now.
    void update();
    // How refreshing went before this start (oldest first): the last run, the warning mark
    // and the trouble spell go on from there, and nobody is told again.
    void recall(const QList<RunRecord> &runs);

Q_SIGNALS:
    // A notice's 在窗口中登录… was clicked.
    void loginByHandRequested();

private:
    void record(const RunRecord &run);

    TCoolTrayIcon &m_tray;
    TrayMenu &m_menu;
    QLabel *m_label;
    RefreshSchedule &m_schedule;
    LoginGuard &m_guard;
    QIcon m_icon;
    RefreshStatus m_status;
    std::unique_ptr<DesktopNotifier> m_notifier;
    TTimer *m_nextChange = nullptr;
};
