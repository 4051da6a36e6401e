#pragma once

#include <QString>

// The folder for the user's state that is no setting (the run history, the login budget):
// $XDG_STATE_HOME (~/.local/state) on Linux, %LOCALAPPDATA% on Windows (a platform file).
QString stateFolder();
