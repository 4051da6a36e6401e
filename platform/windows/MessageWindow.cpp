#include "MessageWindow.h"

#include <QtGlobal>

MessageWindow::MessageWindow(Handler handler)
    : m_handler(std::move(handler))
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MessageWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ClassName;
    // A second window of the class finds it registered already.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        qWarning("could not register the window class for the system's messages (error %lu)", GetLastError());
        return;
    }
    // A tool window with no parent: top-level, so that broadcasts reach it, and kept out of
    // the taskbar and the task switcher even if something ever showed it.
    m_window
        = CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!m_window) {
        qWarning("could not create the window for the system's messages (error %lu)", GetLastError());
        return;
    }
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MessageWindow::~MessageWindow()
{
    if (m_window) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

LRESULT CALLBACK MessageWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto *self = reinterpret_cast<MessageWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->m_handler) {
        // Nothing may unwind through Windows's frames.
        try {
            if (const std::optional<LRESULT> answer = self->m_handler(message, wParam, lParam))
                return *answer;
        } catch (...) {
            qWarning("a handler of the system's messages failed");
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
