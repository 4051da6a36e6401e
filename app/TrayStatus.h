#pragma once

#include <QIcon>
#include <QObject>

class QWidget;
class RefreshState;
class TCoolTrayIcon;
class TrayMenu;

// What the tray says of the refresh state: the icon's tooltip and warning mark, and the
// menu's first line, brought up to date as the state changes and as the menu opens.
class TrayStatus : public QObject {
    Q_OBJECT
public:
    // `state`, `tray` and `menu` must outlive this object; `window` gives the icon.
    TrayStatus(QWidget *window, TCoolTrayIcon &tray, TrayMenu &menu, const RefreshState &state);
    ~TrayStatus() override;

    // Shows the state now.
    void update();

private:
    TCoolTrayIcon &m_tray;
    TrayMenu &m_menu;
    const RefreshState &m_state;
    QIcon m_icon;
    bool m_warning = false;
};
