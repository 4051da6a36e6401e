#pragma once

// What the desktop's tray host is like, where the platform can tell.
namespace TrayHost {

// True when the tray host sends a single activation and never a double click (the
// StatusNotifierItem hosts of KDE, GNOME's AppIndicator extension and others).
bool activatesWithSingleClick();

} // namespace TrayHost
