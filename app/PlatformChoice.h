#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Which windowing platform the program asks Qt for, and how its windows are drawn.
//
// On a Wayland session that also offers X11 (XWayland, DISPLAY set) it takes X11: Qt's
// Wayland platform can neither place a window nor make it transparent, and hidden refresh
// windows need one of the two. A choice the user made (QT_QPA_PLATFORM, or -platform on the
// command line) always stands.
//
// A tray utility's small windows need no graphics card. Where the machine has no graphics
// device of its own, OpenGL would be Mesa's software renderer, loaded for Qt's windows and
// for the web engine's GPU thread: tens of megabytes that stay for as long as the program
// sits in the tray (LLVM, which it compiles shaders with, among them), more CPU per refresh
// than drawing in software, and now and then a crash inside Mesa when both threads compile
// shaders at once. There Qt's windows and the engine's pages are drawn in software, with no
// OpenGL loaded at all. Where a graphics device is there, or the user chose how Qt draws
// (QT_QUICK_BACKEND, QT_XCB_GL_INTEGRATION), nothing changes.
namespace PlatformChoice {

using Environment = std::function<QString(const char *name)>;

// The platform to ask for, or "" to leave the choice to Qt.
QString choose(const Environment &env, const QStringList &arguments);
// Applies the choice for this process (before the application object is made).
void apply(int argc, char **argv);

enum class Drawing { AsQtChooses, Software };
// How to draw, given whether the machine has a graphics device of its own.
Drawing chooseDrawing(const Environment &env, bool graphicsDevice);
// Applies that choice for this process (before the application object is made) and returns
// the web engine switches it takes.
QStringList applyDrawing(bool graphicsDevice);

} // namespace PlatformChoice
