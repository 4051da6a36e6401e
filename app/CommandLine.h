#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include "RefreshDays.h"

#include <optional>

// The program's command line, read before any application object exists (so that a
// wrong option is answered without a display). Three kinds of argument are taken: the
// program's own options, Qt's own options (-platform xcb …), and the web engine's switches
// (--no-sandbox, --disable-gpu, --remote-debugging-port=N …, or anything after
// --webEngineArgs). Anything else is refused.
namespace CommandLine {

// The schedule the user sets: the settings row, the days and the spread. Each value is
// given or not; those given replace what the program had (the stored row at a start).
struct RowValues {
    std::optional<int> intervalMinutes; // --interval MINUTES (0 stops the schedule)
    std::optional<QTime> start; // --from HH:MM[:SS]
    std::optional<QTime> end; // --to HH:MM[:SS]
    std::optional<bool> hidden; // --hidden (隐蔽)
    std::optional<bool> training; // --training (培训频道)
    std::optional<RefreshDays> days; // --days LIST (刷新日)
    std::optional<int> spreadPercent; // --vary PERCENT (随机浮动)

    // The options that give these values, in the order above.
    QStringList arguments() const;
    // These values over `base`: what is given here wins.
    RowValues over(const RowValues &base) const;
};

struct Parsed {
    enum class Action { Run, Help, Version, History, Refuse };
    Action action = Action::Run;
    bool minimized = false;
    RowValues row;
    // --history [N]: how many of the last runs to print.
    int historyCount = 20;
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
