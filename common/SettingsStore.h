#pragma once

#include <QSettings>

#include <memory>
#include <vector>

// The per-user store behind SaveSetting and LoadSetting, opened once and kept:
// the INI file $XDG_CONFIG_HOME/vlok/vlok.ini, or the registry key
// HKEY_CURRENT_USER\Software\vlok on Windows.
std::unique_ptr<QSettings> openSettingsStore();

// Where an earlier installation may have left values, read only and never changed, in the
// order they are looked at when the store has a value not: none with the INI file; on
// Windows HKEY_LOCAL_MACHINE\SOFTWARE\vlok, which a standard user cannot write (the copy
// Windows kept per user in its VirtualStore first, then the machine's, 32-bit view first).
std::vector<std::unique_ptr<QSettings>> legacySettingsStores();
