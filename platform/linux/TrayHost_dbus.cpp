#include "TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace TrayHost {

bool activatesWithSingleClick()
{
    // Qt talks StatusNotifierItem when a watcher is on the session bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

} // namespace TrayHost
