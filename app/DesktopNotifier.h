#pragma once

#include <QString>

#include <functional>
#include <memory>

class TCoolTrayIcon;

// A notice on the desktop that takes no focus and waits for nobody: a notification where
// the desktop has a notification service, the tray icon's balloon on Windows. Where
// nothing answers, nothing happens.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;

    // With `actionLabel`, the notice offers that action ("在窗口中登录…"); `action` runs when
    // the user picks it or clicks the notice itself (on Windows: clicks the balloon). A notice
    // that `asksToAct` stays until it is dismissed, where the desktop allows; the others go
    // when the desktop's time for them is up.
    virtual void notify(const QString &title, const QString &body, const QString &actionLabel = {},
        std::function<void()> action = {}, bool asksToAct = false)
        = 0;

    // The platform's form; `tray` (which must outlive it) shows the balloon where the
    // platform has no other way.
    static std::unique_ptr<DesktopNotifier> create(TCoolTrayIcon &tray);
};
