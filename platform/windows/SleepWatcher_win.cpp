// Sleep and wake from the power broadcasts Windows sends every top-level window.
#include "SleepWatcher.h"

#include "MessageWindow.h"

namespace {

class PowerBroadcastWatcher : public SleepWatcher {
public:
    explicit PowerBroadcastWatcher(QObject *parent)
        : SleepWatcher(parent)
        , m_window([this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message != WM_POWERBROADCAST)
                return std::nullopt;
            // Every resume brings PBT_APMRESUMEAUTOMATIC; one the user woke also brings
            // PBT_APMRESUMESUSPEND, which would make it a second wake.
            if (wParam == PBT_APMRESUMEAUTOMATIC)
                Q_EMIT wokeUp();
            return TRUE;
        })
    {
    }

private:
    MessageWindow m_window;
};

} // namespace

std::unique_ptr<SleepWatcher> SleepWatcher::create(QObject *parent)
{
    return std::make_unique<PowerBroadcastWatcher>(parent);
}
