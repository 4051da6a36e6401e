// The end of the Windows session. A windowed program gets no console signals; Windows asks
// every top-level window (WM_QUERYENDSESSION), then tells it the session ends
// (WM_ENDSESSION) and may end the process as soon as that message is answered, so the
// request is signalled there and then, not queued. Qt's own windows hear the same through
// the application's commit-data request, but only once they exist: the program that
// started in the tray has none.
#include "TerminationWatcher.h"

#include "MessageWindow.h"

struct TerminationWatcher::Native {
    explicit Native(TerminationWatcher *watcher)
        : window([watcher](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            switch (message) {
            case WM_QUERYENDSESSION:
                return TRUE; // nothing here is worth holding the end of the session up for
            case WM_ENDSESSION:
                if (wParam) // FALSE: the end was called off
                    Q_EMIT watcher->terminationRequested(SessionEnd);
                return 0;
            default:
                return std::nullopt;
            }
        })
    {
    }

    MessageWindow window;
};

TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
    , m_native(std::make_unique<Native>(this))
{
}

TerminationWatcher::~TerminationWatcher() = default;
