#include "CommandLine.h"

#include "TimeOfDay.h"

#include <QCoreApplication>
#include <QSet>

#include <climits>

namespace CommandLine {

namespace {

    // Qt's own options that take a value as the next argument (or after "=").
    const QSet<QString> &qtValueOptions()
    {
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
        static const QSet<QString> names = { QStringLiteral("reverse"), QStringLiteral("widgetcount"),
            QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync"), QStringLiteral("testability") };
        return names;
    }

    // The web engine's switches taken without --webEngineArgs: those a user of this program
    // has a reason to give (running as root, a machine without GPU, looking into the pages,
    // a proxy, logging). Each is "--name" or "--name=value".
    const QSet<QString> &engineSwitches()
    {
        static const QSet<QString> names = { QStringLiteral("no-sandbox"), QStringLiteral("disable-gpu"),
            QStringLiteral("disable-gpu-compositing"), QStringLiteral("disable-software-rasterizer"),
            QStringLiteral("ignore-gpu-blocklist"), QStringLiteral("use-gl"), QStringLiteral("use-angle"),
            QStringLiteral("remote-debugging-port"), QStringLiteral("remote-debugging-address"),
            QStringLiteral("remote-allow-origins"), QStringLiteral("single-process"),
            QStringLiteral("process-per-site"), QStringLiteral("enable-features"), QStringLiteral("disable-features"),
            QStringLiteral("enable-logging"), QStringLiteral("log-level"), QStringLiteral("v"),
            QStringLiteral("proxy-server"), QStringLiteral("no-proxy-server"), QStringLiteral("proxy-pac-url"),
            QStringLiteral("proxy-bypass-list"), QStringLiteral("lang"), QStringLiteral("force-device-scale-factor"),
            QStringLiteral("disable-renderer-backgrounding"), QStringLiteral("disable-background-timer-throttling") };
        return names;
    }

    const QString WebEngineArgs = QStringLiteral("--webEngineArgs");
    // Every interval the settings row can hold (the box takes more than its arrows do).
    constexpr int MaxIntervalMinutes = TimeOfDay::MaxMinutes;
    // The spread of each wait, in percent of the interval.
    constexpr int MaxSpreadPercent = 50;

    std::optional<int> wholeNumber(const QString &text, int max)
    {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < 0 || value > max || text.startsWith(QLatin1Char('+')))
            return std::nullopt;
        return value;
    }

    std::optional<QTime> timeOfDay(const QString &text)
    {
        for (const QString &format : { QStringLiteral("H:mm"), QStringLiteral("H:mm:ss") }) {
            const QTime time = QTime::fromString(text, format);
            if (time.isValid())
                return time;
        }
        return std::nullopt;
    }

    Parsed refuse(Parsed parsed, const QString &why)
    {
        parsed.action = Parsed::Action::Refuse;
        parsed.error = why;
        return parsed;
    }

} // namespace

Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    parsed.applicationArguments << (arguments.isEmpty() ? QStringLiteral("kestrova-refresher") : arguments.first());
    QStringList engine;
    bool helpOrVersion = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg == WebEngineArgs) {
            engine += arguments.mid(i + 1);
            break;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help") || arg == QLatin1String("-?")
            || arg == QLatin1String("--help-all")) {
            parsed.action = Parsed::Action::Help;
            helpOrVersion = true;
            continue;
        }
        if (arg == QLatin1String("-v") || arg == QLatin1String("--version")) {
            if (parsed.action != Parsed::Action::Help)
                parsed.action = Parsed::Action::Version;
            helpOrVersion = true;
            continue;
        }
        if (arg == QLatin1String("--minimized")) {
            parsed.minimized = true;
            continue;
        }
        if (arg == QLatin1String("--hidden")) {
            parsed.row.hidden = true;
            continue;
        }
        if (arg == QLatin1String("--training")) {
            parsed.row.training = true;
            continue;
        }
        if (arg == QLatin1String("--history") || arg.startsWith(QLatin1String("--history="))) {
            // The count is optional: "--history", "--history 5", "--history=5".
            QString count;
            if (arg.size() > 9)
                count = arg.mid(10);
            else if (i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(QLatin1Char('-')))
                count = arguments.at(++i); // the program takes no other word: a count, or wrong
            if (!count.isEmpty()) {
                const std::optional<int> n = wholeNumber(count, INT_MAX);
                if (!n || *n == 0)
                    return refuse(
                        parsed, QCoreApplication::translate("CommandLine", "'%1' is not a number of runs").arg(count));
                parsed.historyCount = *n;
            }
            if (parsed.action == Parsed::Action::Run)
                parsed.action = Parsed::Action::History;
            continue;
        }
        const QString optionName = arg.section(QLatin1Char('='), 0, 0);
        if (optionName == QLatin1String("--interval") || optionName == QLatin1String("--from")
            || optionName == QLatin1String("--to") || optionName == QLatin1String("--days")
            || optionName == QLatin1String("--vary")) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? arg : arg.left(eq);
            QString value;
            if (eq >= 0)
                value = arg.mid(eq + 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            else
                return refuse(parsed, QCoreApplication::translate("CommandLine", "missing value after '%1'").arg(arg));
            if (name == QLatin1String("--interval")) {
                parsed.row.intervalMinutes = wholeNumber(value, MaxIntervalMinutes);
                if (!parsed.row.intervalMinutes)
                    return refuse(parsed,
                        QCoreApplication::translate("CommandLine", "'%1' is not an interval in minutes (0 to %2)")
                            .arg(value)
                            .arg(MaxIntervalMinutes));
            } else if (name == QLatin1String("--days")) {
                parsed.row.days = RefreshDays::parse(value);
                if (!parsed.row.days)
                    return refuse(parsed,
                        QCoreApplication::translate("CommandLine",
                            "'%1' is not a list of days (1 is Monday, 7 Sunday; for example 1-5 or 1,3,5)")
                            .arg(value));
            } else if (name == QLatin1String("--vary")) {
                parsed.row.spreadPercent = wholeNumber(value, MaxSpreadPercent);
                if (!parsed.row.spreadPercent)
                    return refuse(parsed,
                        QCoreApplication::translate("CommandLine", "'%1' is not a spread in percent (0 to %2)")
                            .arg(value)
                            .arg(MaxSpreadPercent));
            } else {
                const std::optional<QTime> time = timeOfDay(value);
                if (!time)
                    return refuse(parsed,
                        QCoreApplication::translate("CommandLine", "'%1' is not a time of day (HH:MM)").arg(value));
                (name == QLatin1String("--from") ? parsed.row.start : parsed.row.end) = time;
            }
            continue;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || arg == QLatin1String("--"))
            return refuse(parsed, QCoreApplication::translate("CommandLine", "unexpected argument '%1'").arg(arg));

        // Qt takes its options with one dash or two.
        const QString bare = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = bare.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? bare : bare.left(eq);
        if (qtValueOptions().contains(name)) {
            // Qt reads the value only as the next argument: "-platform=NAME" is handed on
            // as "-platform NAME".
            if (eq >= 0) {
                parsed.applicationArguments << QLatin1Char('-') + name << bare.mid(eq + 1);
                continue;
            }
            if (i + 1 >= arguments.size())
                return refuse(parsed, QCoreApplication::translate("CommandLine", "missing value after '%1'").arg(arg));
            parsed.applicationArguments << arg << arguments.at(++i);
            continue;
        }
        if (qtFlagOptions().contains(name) && eq < 0) {
            parsed.applicationArguments << arg;
            continue;
        }
        if (arg.startsWith(QLatin1String("--")) && engineSwitches().contains(name)) {
            engine << arg;
            continue;
        }
        return refuse(parsed, QCoreApplication::translate("CommandLine", "unknown option '%1'").arg(arg));
    }
    parsed.engineSwitches = engine;
    if (!helpOrVersion && parsed.action != Parsed::Action::History)
        parsed.action = Parsed::Action::Run;
    return parsed;
}

QStringList RowValues::arguments() const
{
    QStringList args;
    if (intervalMinutes)
        args << QStringLiteral("--interval") << QString::number(*intervalMinutes);
    if (start)
        args << QStringLiteral("--from") << start->toString(QStringLiteral("HH:mm:ss"));
    if (end)
        args << QStringLiteral("--to") << end->toString(QStringLiteral("HH:mm:ss"));
    if (hidden.value_or(false))
        args << QStringLiteral("--hidden");
    if (training.value_or(false))
        args << QStringLiteral("--training");
    if (days)
        args << QStringLiteral("--days") << days->toString();
    if (spreadPercent)
        args << QStringLiteral("--vary") << QString::number(*spreadPercent);
    return args;
}

RowValues RowValues::over(const RowValues &base) const
{
    RowValues v = base;
    const auto take = [](auto &into, const auto &given) {
        if (given)
            into = given;
    };
    take(v.intervalMinutes, intervalMinutes);
    take(v.start, start);
    take(v.end, end);
    take(v.hidden, hidden);
    take(v.training, training);
    take(v.days, days);
    take(v.spreadPercent, spreadPercent);
    return v;
}

QString helpText(const QString &program)
{
    return QCoreApplication::translate("CommandLine",
        "Usage: %1 [options]\n"
        "Keeps one member's listing on Kestrova fresh at an interval.\n"
        "\n"
        "Options:\n"
        "  --minimized             Start in the tray, without showing the window.\n"
        "  --interval MINUTES      Set the interval (0 to 35791; 0 stops the schedule).\n"
        "  --from HH:MM            Set the beginning of the daily window.\n"
        "  --to HH:MM              Set the end of the daily window.\n"
        "  --hidden                Tick 隐蔽 (scheduled windows out of sight).\n"
        "  --training              Tick 培训频道 (the training channel).\n"
        "  --days LIST             Refresh on these days only (1 = Monday … 7 = Sunday: 1-5, 1,3,5).\n"
        "  --vary PERCENT          Draw each wait within the interval ± PERCENT (0 to 50).\n"
        "  --history [N]           Print the last N refresh runs (20 by default) and exit.\n"
        "  --no-sandbox            Run the web engine without its sandbox (needed as root).\n"
        "  -h, --help              Show this help and exit.\n"
        "  -v, --version           Show the version and exit.\n"
        "\n"
        "What these options set is kept, as if set in the window, for later starts.\n"
        "Qt's own options (-platform NAME …) are taken as in every Qt program. The web\n"
        "engine's switches --disable-gpu, --remote-debugging-port=N, --proxy-server=… and\n"
        "a few more are passed to it; any other goes after --webEngineArgs.\n"
        "Diagnostics: QT_LOGGING_RULES=\"kestrova.*.debug=true\". See kestrova-refresher(1).\n")
        .arg(program);
}

bool sandboxOff(const Parsed &parsed, const QByteArray &disableSandboxEnv, const QByteArray &chromiumFlagsEnv)
{
    if (parsed.engineSwitches.contains(QLatin1String("--no-sandbox")) || !disableSandboxEnv.isEmpty())
        return true;
    for (const QByteArray &flag : chromiumFlagsEnv.split(' ')) {
        if (flag == "--no-sandbox")
            return true;
    }
    return false;
}

} // namespace CommandLine
