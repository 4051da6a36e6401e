#pragma once

#include <QString>

#include <stdexcept>

// The per-user store of the values that outlive a run. On Linux it is the INI file
// $XDG_CONFIG_HOME/vlok/vlok.ini; on Windows the registry key HKEY_LOCAL_MACHINE\SOFTWARE\vlok.
// The store is opened and closed within each call.

// Raised when a stored value exists but is not a string.
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `value` under `name`, creating the store when missing. A store that cannot be
// written stores nothing; the result tells whether the write reached the store (callers
// say nothing to the user either way).
bool SaveSetting(const QString &name, const QString &value);
// Reads the string `name`; "" when the store or the value is missing. Never creates the
// store. Throws SettingError when the value exists but is not a string.
QString LoadSetting(const QString &name);

// A configuration value (host names): like LoadSetting, but a value that is not a
// string reads as "".
QString readConfigValue(const QString &name);
