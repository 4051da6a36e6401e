#include "CommandLine.h"

#include "ProgramName.h"

#include <QCoreApplication>
#include <QSet>

#include <climits>
#include <functional>
#include <vector>

namespace CommandLine {

namespace {

    // Qt's own options that take a value as the next argument (or after "=").
    const QSet<QString> &qtValueOptions()
    {
        // The names stand without dashes, because parse strips one or two dashes before it looks
        // here. An option missing from this set is not known to take a value, so the word after it
        // would be read as an argument of its own.
        static const QSet<QString> names = { QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
            QStringLiteral("platformtheme"), QStringLiteral("plugin"), QStringLiteral("qwindowgeometry"),
            QStringLiteral("qwindowicon"), QStringLiteral("qwindowtitle"), QStringLiteral("session"),
            QStringLiteral("display"), QStringLiteral("geometry"), QStringLiteral("style"),
            QStringLiteral("stylesheet"), QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("visual"),
            QStringLiteral("ncols"), QStringLiteral("cmap"), QStringLiteral("qmljsdebugger") };
        return names;
    }

    // Qt's own options that stand alone.
    const QSet<QString> &qtFlagOptions()
    {
        // These are taken only in their bare form: "--sync" is handed on, while "--sync=1" ends as
        // an unknown option.
        static const QSet<QString> names = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
            QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync"), QStringLiteral("testability") };
        return names;
    }

    // The web engine's switches taken without --webEngineArgs: those a user of this program
    // has a reason to give (a machine without GPU, looking into the pages, a proxy, logging).
    // Each is "--name" or "--name=value". (--no-sandbox, for running as root, is an option of
    // the table below, which is read first.)
    const QSet<QString> &engineSwitches()
    {
        static const QSet<QString> names = { QStringLiteral("disable-gpu"), QStringLiteral("disable-gpu-compositing"),
            QStringLiteral("disable-software-rasterizer"), QStringLiteral("ignore-gpu-blocklist"),
            QStringLiteral("use-gl"), QStringLiteral("use-angle"), QStringLiteral("remote-debugging-port"),
            QStringLiteral("remote-debugging-address"), QStringLiteral("remote-allow-origins"),
            QStringLiteral("single-process"), QStringLiteral("process-per-site"), QStringLiteral("enable-features"),
            QStringLiteral("disable-features"), QStringLiteral("enable-logging"), QStringLiteral("log-level"),
            QStringLiteral("v"), QStringLiteral("proxy-server"), QStringLiteral("no-proxy-server"),
            QStringLiteral("proxy-pac-url"), QStringLiteral("proxy-bypass-list"), QStringLiteral("lang"),
            QStringLiteral("force-device-scale-factor"), QStringLiteral("disable-renderer-backgrounding"),
            QStringLiteral("disable-background-timer-throttling") };
        return names;
    }

    // Compared as a whole argument, with its capitals. From there on parse checks nothing more.
    const QString WebEngineArgs = QStringLiteral("--webEngineArgs");

    // Gives nothing for empty text, for words, and for numbers below 0, above max or too large for
    // an int. toInt alone would take "+5" as 5, hence the separate test for the sign.
    std::optional<int> wholeNumber(const QString &text, int max)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < 0 || value > max || text.startsWith(QLatin1Char('+')))
            return std::nullopt;
        return value;
    }

    // The whole text must fit a format, so "7:05" is taken by the first and "7:05:30" by the
    // second, while "24:00" fits neither and gives nothing.
    std::optional<QTime> timeOfDay(const QString &text)
    {
        for (const QString &format : { QStringLiteral("H:mm"), QStringLiteral("H:mm:ss") }) {
            const QTime time = QTime::fromString(text, format);
            if (time.isValid())
                return time;
        }
        return std::nullopt;
    }

    // The context has to be the one in the QT_TRANSLATE_NOOP marks, or the lookup finds nothing.
    // Where there is no translation, the source text itself comes back.
    QString translated(const char *text)
    {
        return QCoreApplication::translate("CommandLine", text);
    }

    // What an option does with its value: nothing when it took it, else why the command
    // line is refused.
    using Take = std::function<std::optional<Refusal>(Parsed &, const QString &value)>;
    using Taken = std::optional<Refusal>;

    // One of the program's own options: what the command line may call it, how --help shows
    // it and its value, what --help says of it, and what it sets.
    struct Option {
        // Complete spellings, dashes included; optionNamed compares them whole, so an abbreviated
        // option is not recognised.
        QStringList names;
        const char *shown;
        // Also decides whether "--name=value" is allowed: optionNamed passes over an entry without
        // an argument when a "=" is there.
        const char *argument = nullptr; // none: the option stands alone
        bool argumentOptional = false; // "--history" and "--history 5" alike
        const char *help = nullptr;
        // -1 means that the help text has no %1 to fill; 0 and above is put into it.
        int limit = -1; // the help's %1, where it names one
        // Runs after parse has collected the value. The value is empty for an option that stands
        // alone and for an optional one given without a value.
        Take take;
    };

    // The pointer to member lets --from and --to share one function. A bad time leaves the field
    // as it was, and when an option is repeated the last good value stays.
    Take setTime(std::optional<QTime> ScheduleSettings::*into)
    {
        return [into](Parsed &p, const QString &value) {
            const std::optional<QTime> time = timeOfDay(value);
            if (!time)
                return Taken(
                    Refusal { QT_TRANSLATE_NOOP("CommandLine", "'%1' is not a time of day (HH:MM)"), { value } });
            p.row.*into = time;
            return Taken();
        };
    }

    // Can only set true. An option that is not given leaves its field untouched, so "not given"
    // stays distinct from "off", and no spelling here turns a tick off.
    Take tick(std::optional<bool> ScheduleSettings::*into)
    {
        return [into](Parsed &p, const QString &) {
            p.row.*into = true;
            return Taken();
        };
    }

    // The table of the program's own options, in the order --help lists them.
    const std::vector<Option> &options()
    {
        // Built on the first call and constant from then on; optionNamed returns pointers into it,
        // which stay valid because the vector never changes.
        static const std::vector<Option> table = {
            { { QStringLiteral("--minimized") }, "--minimized", nullptr, false,
                QT_TRANSLATE_NOOP("CommandLine", "Start in the tray, without showing the window."), -1,
                [](Parsed &p, const QString &) {
                    p.minimized = true;
                    return Taken();
                } },
            { { QStringLiteral("--interval") }, "--interval", QT_TRANSLATE_NOOP("CommandLine", "MINUTES"), false,
                QT_TRANSLATE_NOOP("CommandLine", "Set the interval (0 to %1; 0 stops the schedule)."),
                ScheduleSettings::MaxIntervalMinutes,
                [](Parsed &p, const QString &value) {
                    p.row.intervalMinutes = wholeNumber(value, ScheduleSettings::MaxIntervalMinutes);
                    // Asks whether there is a number, not whether it differs from zero:
                    // "--interval 0" gives an optional holding 0, which passes and counts as
                    // given.
                    if (p.row.intervalMinutes)
                        return Taken();
                    return Taken(
                        Refusal { QT_TRANSLATE_NOOP("CommandLine", "'%1' is not an interval in minutes (0 to %2)"),
                            { value, QString::number(ScheduleSettings::MaxIntervalMinutes) } });
                } },
            { { QStringLiteral("--from") }, "--from", QT_TRANSLATE_NOOP("CommandLine", "HH:MM"), false,
                QT_TRANSLATE_NOOP("CommandLine", "Set the beginning of the daily window."), -1,
                setTime(&ScheduleSettings::start) },
            { { QStringLiteral("--to") }, "--to", QT_TRANSLATE_NOOP("CommandLine", "HH:MM"), false,
                QT_TRANSLATE_NOOP("CommandLine", "Set the end of the daily window."), -1,
                setTime(&ScheduleSettings::end) },
            { { QStringLiteral("--hidden") }, "--hidden", nullptr, false,
                QT_TRANSLATE_NOOP("CommandLine", "Tick 隐蔽 (scheduled windows out of sight)."), -1,
                tick(&ScheduleSettings::hidden) },
            { { QStringLiteral("--training") }, "--training", nullptr, false,
                QT_TRANSLATE_NOOP("CommandLine", "Tick 培训频道 (the training channel)."), -1,
                tick(&ScheduleSettings::training) },
            { { QStringLiteral("--days") }, "--days", QT_TRANSLATE_NOOP("CommandLine", "LIST"), false,
                QT_TRANSLATE_NOOP("CommandLine", "Refresh on these days only (1 = Monday … 7 = Sunday: 1-5, 1,3,5)."),
                -1,
                [](Parsed &p, const QString &value) {
                    p.row.days = RefreshDays::parse(value);
                    // A list that could not be read leaves nothing in the field, and the refusal
                    // quotes the text as typed.
                    if (p.row.days)
                        return Taken();
                    return Taken(
                        Refusal { QT_TRANSLATE_NOOP("CommandLine",
                                      "'%1' is not a list of days (1 is Monday, 7 Sunday; for example 1-5 or 1,3,5)"),
                            { value } });
                } },
            { { QStringLiteral("--vary") }, "--vary", QT_TRANSLATE_NOOP("CommandLine", "PERCENT"), false,
                QT_TRANSLATE_NOOP("CommandLine", "Draw each wait within the interval ± PERCENT (0 to %1)."),
                ScheduleSettings::MaxSpreadPercent,
                [](Parsed &p, const QString &value) {
                    p.row.spreadPercent = wholeNumber(value, ScheduleSettings::MaxSpreadPercent);
                    // As with the interval, 0 is a value like any other and is accepted.
                    if (p.row.spreadPercent)
                        return Taken();
                    return Taken(
                        Refusal { QT_TRANSLATE_NOOP("CommandLine", "'%1' is not a spread in percent (0 to %2)"),
                            { value, QString::number(ScheduleSettings::MaxSpreadPercent) } });
                } },
            { { QStringLiteral("--history") }, "--history", "N", true,
                QT_TRANSLATE_NOOP("CommandLine", "Print the last N refresh runs (%1 by default) and exit."),
                Parsed().historyCount,
                [](Parsed &p, const QString &value) {
                    // Only replaces Run, so the order of the options does not matter: help wins
                    // over version, and version over history. "--help --history" and "--history
                    // --help" both show the help.
                    if (p.action == Parsed::Action::Run)
                        p.action = Parsed::Action::History;
                    // Both "--history" and "--history=" arrive here with an empty value and keep
                    // the default of 20.
                    if (value.isEmpty())
                        return Taken();
                    // INT_MAX leaves the count without a limit of its own. Zero passes wholeNumber
                    // and is turned down separately, as printing no runs makes no sense.
                    const std::optional<int> n = wholeNumber(value, INT_MAX);
                    if (!n || *n == 0)
                        return Taken(
                            Refusal { QT_TRANSLATE_NOOP("CommandLine", "'%1' is not a number of runs"), { value } });
                    p.historyCount = *n;
                    return Taken();
                } },
            { { QStringLiteral("--no-sandbox") }, "--no-sandbox", nullptr, false,
                QT_TRANSLATE_NOOP("CommandLine", "Run the web engine without its sandbox (needed as root)."), -1,
                [](Parsed &p, const QString &) {
                    // Spelled exactly as sandboxOff searches for it; the two must stay the same.
                    p.engineSwitches << QStringLiteral("--no-sandbox");
                    return Taken();
                } },
            { { QStringLiteral("-h"), QStringLiteral("--help"), QStringLiteral("-?"), QStringLiteral("--help-all") },
                "-h, --help", nullptr, false, QT_TRANSLATE_NOOP("CommandLine", "Show this help and exit."), -1,
                [](Parsed &p, const QString &) {
                    p.action = Parsed::Action::Help;
                    return Taken();
                } },
            { { QStringLiteral("-v"), QStringLiteral("--version") }, "-v, --version", nullptr, false,
                QT_TRANSLATE_NOOP("CommandLine", "Show the version and exit."), -1,
                [](Parsed &p, const QString &) {
                    // Leaves an earlier --help in place but overrides --history, which keeps the
                    // ranking the same in either order.
                    if (p.action != Parsed::Action::Help)
                        p.action = Parsed::Action::Version;
                    return Taken();
                } },
        };
        return table;
    }

    // The option an argument names: "--interval" or "--interval=5" ("=" only with a value).
    const Option *optionNamed(const QString &arg, bool withValue)
    {
        // Cuts at the first "=", so "--interval=5" is looked up as "--interval". "--hidden=1"
        // finds its name but no argument, gives null and is refused at the end of parse.
        const QString name = withValue ? arg.section(QLatin1Char('='), 0, 0) : arg;
        for (const Option &option : options()) {
            if (option.names.contains(name) && (!withValue || option.argument))
                return &option;
        }
        return nullptr;
    }

    // Overrides whatever action was chosen before, so "--help --bogus" is refused rather than
    // answered with the help. The values read so far stay in the result.
    Parsed refuse(Parsed parsed, Refusal why)
    {
        parsed.action = Parsed::Action::Refuse;
        parsed.refusal = std::move(why);
        return parsed;
    }

    // How wide a text shows on a terminal: a Chinese character takes two columns.
    qsizetype columns(const QString &text)
    {
        // helpText pads with this instead of size(), or the help column would shift: a value name
        // of two Chinese characters adds four columns, not two.
        qsizetype width = 0;
        for (const QChar c : text)
            width += c.unicode() >= 0x1100 && !c.isLowSurrogate() ? 2 : 1;
        return width;
    }

} // namespace

QString Refusal::text() const
{
    // A command line that was accepted has no reason, so its error() is an empty string.
    if (!why)
        return {};
    QString text = translated(why);
    // Each arg() fills the lowest marker still there, so the arguments must be in marker order:
    // for the interval, the typed value goes to %1 and then the maximum to %2.
    for (const QString &argument : arguments)
        text = text.arg(argument);
    return text;
}

// Expects the program name as the first element, as in argv. Reads without side effects: nothing
// is printed or applied here, and the caller acts on the returned action.
Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    // The application object needs a program name in first place even when the list is empty; in
    // that case the loop below does not run.
    parsed.applicationArguments << (arguments.isEmpty() ? ProgramName::command() : arguments.first());
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == WebEngineArgs) {
            // Takes the rest as it is, including words that look like the program's own: after it,
            // "--minimized" goes to the engine and does not start the program in the tray.
            parsed.engineSwitches += arguments.mid(i + 1);
            break;
        }
        // Only the form with two dashes is split for the program's own options; "-platform=xcb" is
        // left to the Qt part below.
        const bool withValue = arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='));
        if (const Option *option = optionNamed(arg, withValue)) {
            QString value;
            if (withValue) {
                // Everything after the first "=", further "=" signs included. "--from=" gives an
                // empty value, which timeOfDay then refuses.
                value = arg.section(QLatin1Char('='), 1);
            } else if (option->argument && option->argumentOptional) {
                // The program takes no word of its own: one that follows is the value.
                if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                    value = arguments.at(++i);
            } else if (option->argument) {
                // Here a value is required, so the next argument is taken even when it starts with
                // a dash: "--interval --hidden" is refused because "--hidden" is not a number, not
                // because a value is missing.
                if (i + 1 >= arguments.size())
                    return refuse(parsed, { QT_TRANSLATE_NOOP("CommandLine", "missing value after '%1'"), { arg } });
                value = arguments.at(++i);
            }
            if (std::optional<Refusal> why = option->take(parsed, value))
                return refuse(parsed, std::move(*why));
            continue;
        }
        // The program takes no free words. An empty argument is caught here too, and so are a lone
        // "-" and "--", which start with a dash but name no option.
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || arg == QLatin1String("--"))
            return refuse(parsed, { QT_TRANSLATE_NOOP("CommandLine", "unexpected argument '%1'"), { arg } });

        // Qt takes its options with one dash or two.
        const QString bare = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = bare.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? bare : bare.left(eq);
        if (qtValueOptions().contains(name)) {
            // Qt reads the value only as the next argument: "-platform=NAME" is handed on
            // as "-platform NAME".
            if (eq >= 0) {
                // Written with one dash whichever form was typed: "--platform=xcb" becomes
                // "-platform" and "xcb".
                parsed.applicationArguments << QLatin1Char('-') + name << bare.mid(eq + 1);
                continue;
            }
            if (i + 1 >= arguments.size())
                return refuse(parsed, { QT_TRANSLATE_NOOP("CommandLine", "missing value after '%1'"), { arg } });
            // Advancing i keeps the value from being read as an option itself: in "-title
            // --hidden", the title is "--hidden" and nothing is ticked.
            parsed.applicationArguments << arg << arguments.at(++i);
            continue;
        }
        if (qtFlagOptions().contains(name) && eq < 0) {
            parsed.applicationArguments << arg;
            continue;
        }
        // Two dashes are required, which keeps "--v=1" for the engine apart from "-v", the
        // program's version. A value must be joined with "="; in "--proxy-server host", the word
        // "host" is refused as unexpected.
        if (arg.startsWith(QLatin1String("--")) && engineSwitches().contains(name)) {
            parsed.engineSwitches << arg;
            continue;
        }
        return refuse(parsed, { QT_TRANSLATE_NOOP("CommandLine", "unknown option '%1'"), { arg } });
    }
    return parsed;
}

QString helpText(const QString &program)
{
    // The width of the name column without its indent of two. "  --hidden" is 10 columns wide, so
    // 16 spaces follow and the help begins after column 26; a name too long for that still gets
    // one space.
    constexpr qsizetype NameColumns = 24;
    QString text = translated(QT_TRANSLATE_NOOP("CommandLine",
                                  "Usage: %1 [options]\n"
                                  "Keeps one member's listing on Kestrova fresh at an interval.\n"))
                       .arg(program)
        + QLatin1Char('\n') + translated(QT_TRANSLATE_NOOP("CommandLine", "Options:")) + QLatin1Char('\n');
    for (const Option &option : options()) {
        QString name = QLatin1String(option.shown);
        if (option.argument) {
            const QString argument = translated(option.argument);
            // Brackets mark a value that may be left out, as in "--history [N]".
            name += QLatin1Char(' ')
                + (option.argumentOptional ? QLatin1Char('[') + argument + QLatin1Char(']') : argument);
        }
        name = QStringLiteral("  ") + name;
        name += QString(std::max<qsizetype>(1, NameColumns + 2 - columns(name)), QLatin1Char(' '));
        QString help = translated(option.help);
        // Filled in after translation, so a translated text must keep its %1. Texts without a
        // limit are passed over, since arg() without a marker makes Qt print a warning.
        if (option.limit >= 0)
            help = help.arg(option.limit);
        text += name + help + QLatin1Char('\n');
    }
    return text + QLatin1Char('\n')
        + translated(QT_TRANSLATE_NOOP("CommandLine",
            "What these options set is kept, as if set in the window, for later starts.\n"
            "Qt's own options (-platform NAME …) are taken as in every Qt program. The web\n"
            "engine's switches --disable-gpu, --remote-debugging-port=N, --proxy-server=… and\n"
            "a few more are passed to it; any other goes after --webEngineArgs.\n"
            "Diagnostics: QT_LOGGING_RULES=\"kestrova.*.debug=true\". See kestrova-refresher(1).\n"));
}

bool sandboxOff(const Parsed &parsed, const QByteArray &disableSandboxEnv, const QByteArray &chromiumFlagsEnv)
{
    // Looks through the switches given after --webEngineArgs as well, since parse puts them in the
    // same list. For the variable, being non-empty is enough: even "0" counts as off.
    if (parsed.engineSwitches.contains(QLatin1String("--no-sandbox")) || !disableSandboxEnv.isEmpty())
        return true;
    // Compares whole words between spaces, so a longer flag that merely begins the same does not
    // count. Doubled spaces give empty pieces, which match nothing.
    for (const QByteArray &flag : chromiumFlagsEnv.split(' ')) {
        if (flag == "--no-sandbox")
            return true;
    }
    return false;
}

} // namespace CommandLine
