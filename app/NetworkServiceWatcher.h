#pragma once

#include <QObject>

#include <memory>

// Tells when the system's network service leaves, after which nobody says whether the
// network is there. Linux: NetworkManager's name on the system bus loses its owner (it
// stopped, or was restarted); Windows: the system's list of networks never leaves, so it
// never says anything.
class NetworkServiceWatcher : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<NetworkServiceWatcher> create(QObject *parent = nullptr);

Q_SIGNALS:
    void serviceGone();

protected:
    using QObject::QObject;
};
