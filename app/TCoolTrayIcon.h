#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The notification-area icon of the main window. With MinimizeToTray, minimising the
// window hides it (and so its taskbar entry) and shows the icon, which then stays. A
// double click on the icon (a single activation where the tray host has no double click)
// raises OnDblClick. Where no tray exists, minimising stays an ordinary minimise so the
// window can never be lost. Both ways live here: to the tray (also at start, when the
// desktop's panel may come later) and back.
class TCoolTrayIcon : public QObject {
    Q_OBJECT
public:
    // How long a start in the tray waits for the desktop's panel to come.
    static constexpr int DefaultTrayWaitMs = 10000;

    explicit TCoolTrayIcon(QWidget *owner);
    ~TCoolTrayIcon() override;

    void setHint(const QString &hint);
    QString Hint() const { return m_hint; }
    void setIcon(const QIcon &icon);
    void setIconVisible(bool visible);
    bool IconVisible() const { return m_visible; }
    void setMinimizeToTray(bool on) { m_minimizeToTray = on; }
    // The menu the icon offers (a right click, or the only action some tray hosts have).
    void setContextMenu(QMenu *menu);
    // Hides the owner and shows the icon, as a minimise does; false where no tray exists.
    bool sendToTray();
    // At start: to the tray. Started with the session, the program may be up before the
    // desktop's panel: where no tray comes within `waitMs`, the owner starts minimised,
    // without taking the focus.
    void sendToTrayWhenReady(int waitMs = DefaultTrayWaitMs);
    // Brings the owner back from the tray or the minimised state; does nothing while it is
    // showing normally.
    void restore();
    // The owner is in the tray or minimised.
    bool ownerAway() const;

    // The underlying icon, once created (for tests and diagnostics).
    QSystemTrayIcon *trayIcon() const { return m_tray; }

Q_SIGNALS:
    void OnDblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureTray();
    void minimizeToTray();
    void showOwnerMinimized();

    QPointer<QWidget> m_owner;
    QSystemTrayIcon *m_tray = nullptr;
    QString m_hint;
    QIcon m_icon;
    QPointer<QMenu> m_menu;
    bool m_visible = false;
    bool m_minimizeToTray = true;
    bool m_singleActivation = false;
};
