// Notifications through org.freedesktop.Notifications on the session bus: sent without
// waiting for an answer, so that a missing or slow service never holds the program up.

#include "DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

class FreedesktopNotifier : public DesktopNotifier {
public:
    void notify(const QString &title, const QString &body) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestrova-refresher"));
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
        call << QStringLiteral("Kestrova排名自动刷新器") << uint(0) << QStringLiteral("kestrova-refresher") << title
             << body << QStringList() << hints << int(-1);
        QDBusConnection::sessionBus().send(call);
    }
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(TCoolTrayIcon &)
{
    return std::make_unique<FreedesktopNotifier>();
}
