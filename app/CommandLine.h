#pragma once

#include "ScheduleSettings.h"

#include <QString>
#include <QStringList>

// The program's command line, read before any application object exists (so that a
// wrong option is answered without a display). Three kinds of argument are taken: the
// program's own options, kept in one table (CommandLine.cpp) that both the parser and
// --help read; Qt's own options (-platform xcb …); and the web engine's switches
// (--no-sandbox, --disable-gpu, --remote-debugging-port=N …, or anything after
// --webEngineArgs). Anything else is refused.
namespace CommandLine {

// Why a command line is refused, put in words when asked (in the language installed by
// then: the command line is read before any translation can be).
struct Refusal {
    const char *why = nullptr; // the words' source, with %1 (and %2) for the arguments
    QStringList arguments;
    QString text() const;
};

struct Parsed {
    enum class Action { Run, Help, Version, History, Refuse };
    Action action = Action::Run;
    bool minimized = false;
    // The schedule's values given (--interval, --from, --to, --hidden, --training, --days,
    // --vary); those given replace the stored ones at a start, as typing them would.
    ScheduleSettings row;
    // --history [N]: how many of the last runs to print.
    int historyCount = 20;
    // Why the command line was refused ("unknown option '--bogus'").
    Refusal refusal;
    QString error() const { return refusal.text(); }
    // What the application object gets: the program name and Qt's options.
    QStringList applicationArguments;
    // The web engine's switches (those after --webEngineArgs among them).
    QStringList engineSwitches;
};

Parsed parse(const QStringList &arguments);

// The text of --help (the program name first), made from the table the parser reads.
QString helpText(const QString &program);

// The web engine refuses to run as root with its sandbox on; the sandbox is off when
// asked on the command line or in the engine's environment variables.
bool sandboxOff(const Parsed &parsed, const QByteArray &disableSandboxEnv, const QByteArray &chromiumFlagsEnv);

} // namespace CommandLine
