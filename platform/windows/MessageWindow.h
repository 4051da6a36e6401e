#pragma once

#include <windows.h>

#include <functional>
#include <optional>

// A hidden top-level window of the GUI thread, for the messages Windows sends to every
// top-level window (power broadcasts, the end of the session) and never to the message-only
// windows Qt makes for itself. Never shown, so it has no taskbar button and never takes
// focus; Qt's event loop dispatches its messages as it does every window's of the thread.
class MessageWindow {
public:
    // Gets each message first; a value is the message's answer, none leaves the message to
    // the default handling.
    using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;
    // The windows' class, one for all of them.
    static constexpr wchar_t ClassName[] = L"KestrovaRefresherMessageWindow";

    explicit MessageWindow(Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow &) = delete;
    MessageWindow &operator=(const MessageWindow &) = delete;

    // None where the window could not be made.
    HWND handle() const { return m_window; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    Handler m_handler;
    HWND m_window = nullptr;
};
