#pragma once

#include <QString>

#include <stdexcept>

// The per-user store of the values that outlive a run. On Linux it is the INI file
// $XDG_CONFIG_HOME/vlok/vlok.ini; on Windows the registry key HKEY_CURRENT_USER\Software\vlok.

// Raised when a stored value exists but is not a string.
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `value` under `name`, creating the store when missing. A store that cannot be
// written stores nothing; the result tells whether the store took the value. The settings
// file is written on a thread of its own (a file of many keys takes seconds to rewrite);
// a write that fails there after all is said in the log, and what it held is written with
// the next value. The user is never shown anything; a warning goes to the log once.
bool SaveSetting(const QString &name, const QString &value);
// Waits until every value saved is in the settings file (at exit, and before a test reads
// the file itself).
void finishSettingsWrites();
// Reads the string `name`; "" when the store or the value is missing. Never creates the
// store. A value the INI reader splits into a list (an unquoted comma) is its text again,
// the parts joined with ", ". Throws SettingError when the value exists but is not text.
QString LoadSetting(const QString &name);

// Makes a file (0600) or a folder (0700) readable by its owner alone.
void keepToOwner(const QString &path, bool isFolder);
// The same for the settings file and its folder as they are (an earlier installation may
// have left them open to others).
void keepStoreToOwner();
// The store's file is read once and kept (SaveSetting, LoadSetting); where its place is
// moved by hand (QSettings::setPath), it is to be read anew from there.
void settingsStoreMoved();

// The folder that holds the per-user store (Linux: $XDG_CONFIG_HOME/vlok). It also keys
// "one program per user": programs with different folders are independent.
QString settingsFolder();

// A configuration value (host names): like LoadSetting, but a value that is not a
// string reads as "".
QString readConfigValue(const QString &name);
