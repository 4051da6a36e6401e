#pragma once

#include <QSettings>

#include <memory>

// The per-user store behind SaveSetting and LoadSetting, opened afresh for each call:
// the INI file $XDG_CONFIG_HOME/vlok/vlok.ini, or the registry key
// HKEY_LOCAL_MACHINE\SOFTWARE\vlok on Windows.
std::unique_ptr<QSettings> openSettingsStore();
