// NetworkManager leaving the system bus.
#include "NetworkServiceWatcher.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

namespace {

class NetworkManagerWatcher : public NetworkServiceWatcher {
public:
    explicit NetworkManagerWatcher(QObject *parent)
        : NetworkServiceWatcher(parent)
    {
        // Only the loss of the name is watched, so a restart of NetworkManager is told when the
        // old process leaves, not when the new one arrives. The watcher is a child of this object
        // and goes with it.
        auto *watcher = new QDBusServiceWatcher(QStringLiteral("org.freedesktop.NetworkManager"),
            QDBusConnection::systemBus(), QDBusServiceWatcher::WatchForUnregistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &NetworkServiceWatcher::serviceGone);
    }
};

} // namespace

std::unique_ptr<NetworkServiceWatcher> NetworkServiceWatcher::create(QObject *parent)
{
    return std::make_unique<NetworkManagerWatcher>(parent);
}
