/*
 * Defines the logging categories; by default each lets through warnings and above.
 */
#include "Diagnostics.h"

Q_LOGGING_CATEGORY(lcRefresh, "kestrova.refresh", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVault, "kestrova.vault", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "kestrova.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "kestrova.settings", QtWarningMsg)
