// Notifications as the tray icon's balloon, which Windows shows as a toast.

#include "DesktopNotifier.h"

#include "TCoolTrayIcon.h"

#include <QSystemTrayIcon>

namespace {

class TrayBalloonNotifier : public DesktopNotifier {
public:
    explicit TrayBalloonNotifier(TCoolTrayIcon &tray)
        : m_tray(tray)
    {
    }

    void notify(const QString &title, const QString &body) override
    {
        if (QSystemTrayIcon *icon = m_tray.trayIcon(); icon && icon->isVisible())
            icon->showMessage(title, body, QSystemTrayIcon::Warning);
    }

private:
    TCoolTrayIcon &m_tray;
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(TCoolTrayIcon &tray)
{
    return std::make_unique<TrayBalloonNotifier>(tray);
}
