// Notifications through org.freedesktop.Notifications on the session bus: sent without
// waiting for an answer, so that a missing or slow service never holds the program up. A
// notice with an action learns its id from the answer when it comes, and its action is
// run when the service says the user picked it (ActionInvoked).

#include "DesktopNotifier.h"

#include "ProgramName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QObject>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString ActionKey = QStringLiteral("kestrova-action");
// The click on the notice itself, which every daemon reports as the action "default":
// daemons that show no buttons offer only that.
const QString DefaultKey = QStringLiteral("default");

class ActionListener : public QObject {
    Q_OBJECT
public:
    ActionListener()
    {
        QDBusConnection::sessionBus().connect(
            Service, Path, Service, QStringLiteral("ActionInvoked"), this, SLOT(invoked(uint, QString)));
        QDBusConnection::sessionBus().connect(
            Service, Path, Service, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
    }
    // Keyed by the id the service gave. notify() adds an entry once the answer is in, and closed()
    // drops it when the notice goes.
    QHash<uint, std::function<void()>> actions;

public Q_SLOTS:
    void invoked(uint id, const QString &key)
    {
        const std::function<void()> action = actions.value(id);
        if ((key == ActionKey || key == DefaultKey) && action)
            action();
    }
    void closed(uint id, uint) { actions.remove(id); }
};

class FreedesktopNotifier : public DesktopNotifier {
public:
    void notify(const QString &title, const QString &body, const QString &actionLabel, std::function<void()> action,
        bool asksToAct) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), ProgramName::command());
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
        const bool withAction = !actionLabel.isEmpty() && action;
        const QStringList actions
            = withAction ? QStringList { DefaultKey, actionLabel, ActionKey, actionLabel } : QStringList();
        // A notice that asks the user to act waits for the user: no timeout, and kept where
        // the daemon keeps notices (resident).
        if (asksToAct)
            hints.insert(QStringLiteral("resident"), true);
        call << ProgramName::title() << uint(0) << ProgramName::command() << title << body << actions << hints
             << int(asksToAct ? 0 : -1);
        if (!withAction) {
            QDBusConnection::sessionBus().send(call);
            return;
        }
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), &m_listener);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_listener,
            [this, action = std::move(action)](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<uint> reply = *w;
                if (!reply.isError())
                    m_listener.actions.insert(reply.value(), action);
                w->deleteLater();
            });
    }

private:
    ActionListener m_listener;
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create(TCoolTrayIcon &)
{
    return std::make_unique<FreedesktopNotifier>();
}

#include "DesktopNotifier_fdo.moc"
#include "ProgramName.h"
