#pragma once

#include <QString>
#include <QStringList>

// The program's command line, read before any application object exists (so that a
// wrong option is answered without a display). Three kinds of argument are taken: the
// program's own options, Qt's own options (-platform xcb …), and the web engine's switches
// (--no-sandbox, --disable-gpu, --remote-debugging-port=N …, or anything after
// --webEngineArgs). Anything else is refused.
namespace CommandLine {

struct Parsed {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    bool minimized = false;
    // Why the command line was refused ("unknown option '--bogus'").
    QString error;
    // What the application object gets: the program name and Qt's options.
    QStringList applicationArguments;
    // The web engine's switches (those after --webEngineArgs among them).
    QStringList engineSwitches;
};

Parsed parse(const QStringList &arguments);

// The text of --help (the program name first).
QString helpText(const QString &program);

// The web engine refuses to run as root with its sandbox on; the sandbox is off when
// asked on the command line or in the engine's environment variables.
bool sandboxOff(const Parsed &parsed, const QByteArray &disableSandboxEnv, const QByteArray &chromiumFlagsEnv);

} // namespace CommandLine
