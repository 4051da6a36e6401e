#pragma once

#include <QLoggingCategory>

// Opt-in diagnostics. The program is silent by default; these say what happened when
// turned on with QT_LOGGING_RULES="kestrova.*.debug=true". They never carry the password.
Q_DECLARE_LOGGING_CATEGORY(lcRefresh) // kestrova.refresh: each refresh window's run
Q_DECLARE_LOGGING_CATEGORY(lcVault) // kestrova.vault: the password's key
Q_DECLARE_LOGGING_CATEGORY(lcApp) // kestrova.app: start, single instance, end
Q_DECLARE_LOGGING_CATEGORY(lcSettings) // kestrova.settings: the settings file
