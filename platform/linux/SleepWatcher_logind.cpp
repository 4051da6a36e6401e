// Sleep and wake from logind on the system bus.
#include "SleepWatcher.h"

#include <QDBusConnection>

namespace {

class LogindSleepWatcher : public SleepWatcher {
    Q_OBJECT
public:
    explicit LogindSleepWatcher(QObject *parent)
        : SleepWatcher(parent)
    {
        // Only logind itself (the owner of its name) is listened to.
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    }

private Q_SLOTS:
    void prepareForSleep(bool sleeping)
    {
        if (!sleeping)
            Q_EMIT wokeUp();
    }
};

} // namespace

std::unique_ptr<SleepWatcher> SleepWatcher::create(QObject *parent)
{
    return std::make_unique<LogindSleepWatcher>(parent);
}

#include "SleepWatcher_logind.moc"
