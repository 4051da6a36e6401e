#include "WinInput.h"

#include <QStringList>
#include <Qt>

#include <windows.h>

#include <shellapi.h>

namespace WinInput {

namespace {
    void send(DWORD flags)
    {
        INPUT input {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(INPUT));
    }

    struct Found {
        const wchar_t *className;
        DWORD process = 0; // 0: any process
        HWND window = nullptr;
        bool visibleOnly = false;
        LONG style = 0; // a style bit the window must have
    };

    BOOL CALLBACK findTopLevel(HWND window, LPARAM param)
    {
        auto *found = reinterpret_cast<Found *>(param);
        wchar_t name[128] {};
        GetClassNameW(window, name, 128);
        if (lstrcmpiW(name, found->className) != 0)
            return TRUE;
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (found->process && process != found->process)
            return TRUE;
        if (found->visibleOnly && !IsWindowVisible(window))
            return TRUE;
        if (found->style && !(GetWindowLongW(window, GWL_STYLE) & found->style))
            return TRUE;
        found->window = window;
        return FALSE;
    }
} // namespace

void click(const QPoint &at, int button, int clicks)
{
    SetCursorPos(at.x(), at.y());
    const bool right = button == Qt::RightButton;
    for (int i = 0; i < clicks; ++i) {
        send(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
        send(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    }
}

QString shellWindows()
{
    // Each window as its class, place, size and whether it shows.
    const auto describe = [](HWND w, LPARAM p) -> BOOL {
        wchar_t name[128] {};
        GetClassNameW(w, name, 128);
        RECT r {};
        GetWindowRect(w, &r);
        reinterpret_cast<QStringList *>(p)->append(QStringLiteral("%1 %2,%3 %4x%5 %6")
                                                       .arg(QString::fromWCharArray(name))
                                                       .arg(r.left)
                                                       .arg(r.top)
                                                       .arg(r.right - r.left)
                                                       .arg(r.bottom - r.top)
                                                       .arg(IsWindowVisible(w) ? "shown" : "hidden"));
        return TRUE;
    };
    QStringList top;
    EnumWindows(describe, reinterpret_cast<LPARAM>(&top));
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray)
        return QStringLiteral("no Shell_TrayWnd; top-level: ") + top.join(QStringLiteral("; "));
    QStringList children;
    EnumChildWindows(tray, describe, reinterpret_cast<LPARAM>(&children));
    return QStringLiteral("task bar: %1; top-level: %2")
        .arg(children.join(QStringLiteral("; ")), top.join(QStringLiteral("; ")));
}

QRect trayIconPlace()
{
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray)
        return {};
    // Where the shell has a window for the icons (Windows' notification area), its right end;
    // Wine's task bar draws the icons itself, from its right end on, the first rightmost, a
    // square as high as the bar each.
    HWND area = FindWindowExW(tray, nullptr, L"TrayNotifyWnd", nullptr);
    RECT r {};
    GetWindowRect(area ? area : tray, &r);
    const int side = r.bottom - r.top;
    if (side <= 0)
        return {};
    return QRect(r.right - side, r.top, side, side);
}

bool tellBalloonClicked()
{
    // The window Qt gives the shell for the icon's callbacks, in this process.
    // A hidden top-level window of this process, by its title (its class name carries Qt's
    // version).
    struct Search {
        DWORD process;
        HWND window = nullptr;
    } search { GetCurrentProcessId() };
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto *search = reinterpret_cast<Search *>(p);
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            wchar_t title[64] {};
            GetWindowTextW(w, title, 64);
            if (process != search->process || lstrcmpW(title, L"QTrayIconMessageWindow") != 0)
                return TRUE;
            search->window = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.window)
        return false;
    // The callback message Qt asks for (WM_APP + 101); with NOTIFYICON_VERSION_4 its low
    // word says what happened and its high word is the icon's id (0).
    SendMessageW(search.window, WM_APP + 101, 0, MAKELPARAM(NIN_BALLOONUSERCLICK, 0));
    return true;
}

bool balloonShown()
{
    Found found { L"tooltips_class32" };
    found.visibleOnly = true;
    found.style = 0x40; // TTS_BALLOON
    EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&found));
    return found.window != nullptr;
}

} // namespace WinInput
