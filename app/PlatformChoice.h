#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Which windowing platform the program asks Qt for. On a Wayland session that also offers
// X11 (XWayland, DISPLAY set) it takes X11: Qt's Wayland platform can neither place a
// window nor make it transparent, and hidden refresh windows need one of the two. A choice
// the user made (QT_QPA_PLATFORM, or -platform on the command line) always stands.
namespace PlatformChoice {

using Environment = std::function<QString(const char *name)>;

// The platform to ask for, or "" to leave the choice to Qt.
QString choose(const Environment &env, const QStringList &arguments);
// Applies the choice for this process (before the application object is made).
void apply(int argc, char **argv);

} // namespace PlatformChoice
