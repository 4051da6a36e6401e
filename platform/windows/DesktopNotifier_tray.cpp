// Notifications as the tray icon's balloon, which Windows shows as a toast.

#include "DesktopNotifier.h"

#include "Diagnostics.h"
#include "TCoolTrayIcon.h"

#include <QObject>
#include <QSystemTrayIcon>

namespace {

class TrayBalloonNotifier : public DesktopNotifier {
public:
    explicit TrayBalloonNotifier(TCoolTrayIcon &tray)
        : m_tray(tray)
    {
    }

    void notify(const QString &title, const QString &body, const QString &actionLabel, std::function<void()> action,
        bool) override
    {
        QSystemTrayIcon *icon = m_tray.trayIcon();
        if (!icon || !icon->isVisible())
            return;
        // A click on the balloon is its action (the balloon has no buttons).
        QObject::disconnect(m_clicked);
        if (!actionLabel.isEmpty() && action)
            m_clicked = QObject::connect(icon, &QSystemTrayIcon::messageClicked, icon, std::move(action));
        const QString words = actionLabel.isEmpty() ? body : body + QLatin1Char(' ') + actionLabel;
        qCDebug(lcApp).noquote() << QStringLiteral("balloon: %1 | %2").arg(title, words);
        icon->showMessage(title, words, QSystemTrayIcon::Warning);
    }

private:
    TCoolTrayIcon &m_tray;
    QMetaObject::Connection m_clicked;
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(TCoolTrayIcon &tray)
{
    return std::make_unique<TrayBalloonNotifier>(tray);
}
