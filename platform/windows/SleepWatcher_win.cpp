// Sleep and wake from the power broadcasts Windows sends every top-level window.
#include "SleepWatcher.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace {

class PowerBroadcastWatcher : public SleepWatcher, public QAbstractNativeEventFilter {
public:
    explicit PowerBroadcastWatcher(QObject *parent)
        : SleepWatcher(parent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PowerBroadcastWatcher() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC)
            Q_EMIT wokeUp();
        return false;
    }
};

} // namespace

std::unique_ptr<SleepWatcher> SleepWatcher::create(QObject *parent)
{
    return std::make_unique<PowerBroadcastWatcher>(parent);
}
