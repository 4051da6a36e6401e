// Clock changes from the messages Windows sends every top-level window: WM_TIMECHANGE when
// the time is set, the resume broadcast after a sleep.
#include "WallClockWatch.h"

#include "MessageWindow.h"

namespace {

class MessageClockWatch : public WallClockWatch {
public:
    explicit MessageClockWatch(QObject *parent)
        : WallClockWatch(parent)
        , m_window([this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TIMECHANGE) {
                Q_EMIT changed();
                return 0;
            }
            if (message == WM_POWERBROADCAST && wParam == PBT_APMRESUMEAUTOMATIC)
                Q_EMIT changed();
            return std::nullopt;
        })
    {
    }

    bool announcesChanges() const override { return m_window.handle() != nullptr; }

private:
    MessageWindow m_window;
};

} // namespace

std::unique_ptr<WallClockWatch> WallClockWatch::create(QObject *parent)
{
    return std::make_unique<MessageClockWatch>(parent);
}
