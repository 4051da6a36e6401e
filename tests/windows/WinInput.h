#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// Input as a person gives it, through the system's own queue (SendInput), and what the
// desktop shell shows, for the tests of the desktop parts under Windows (and Wine).
namespace WinInput {

// Moves the pointer to `at` (screen pixels) and presses `button` (Qt::LeftButton or
// Qt::RightButton) `clicks` times there.
void click(const QPoint &at, int button, int clicks = 1);
// Where the shell shows the program's tray icon, found from the notification area's own
// windows (under Wine the icon is a window of its own in the task bar); empty where none is.
QRect trayIconPlace();
// The task bar's windows, for a failure's message.
QString shellWindows();
// Tells the program's tray icon that its balloon was clicked, as the shell does
// (NIN_BALLOONUSERCLICK through the icon's callback message); false where the icon's window
// is not found. Wine never reports such a click by itself.
bool tellBalloonClicked();
// Whether the shell shows a balloon now (a visible balloon tooltip of any process).
bool balloonShown();

} // namespace WinInput
