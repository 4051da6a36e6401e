#include "Application.h"
#include "CommandLine.h"
#include "Diagnostics.h"
#include "EngineHelpers.h"
#include "PlatformChoice.h"
#include "ProgramName.h"
#include "Refresher.h"
#include "RunJournal.h"
#include "RunWords.h"
#include "SingleInstance.h"
#include "SysPublic.h"
#include "TerminationWatcher.h"
#include "Translations.h"
#include "WebProfile.h"
#include "uvlok.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void setNames()
{
    QCoreApplication::setApplicationName(ProgramName::command());
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
}

QStringList argumentList(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

void say(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void complain(const QString &text)
{
    std::fputs(QStringLiteral("kestrova-refresher: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

// --help, --version, --history and a command line refused: answered in the user's language,
// without a display.
int answerWithoutDisplay(int argc, char **argv, const CommandLine::Parsed &command)
{
    QCoreApplication core(argc, argv);
    setNames();
    Translations::install(core);
    switch (command.action) {
    case CommandLine::Parsed::Action::Help:
        say(CommandLine::helpText(ProgramName::command()));
        return 0;
    case CommandLine::Parsed::Action::Version:
        say(QStringLiteral("%1 %2\n").arg(ProgramName::command(), QStringLiteral(KESTROVA_VERSION)));
        return 0;
    case CommandLine::Parsed::Action::Refuse:
        complain(command.error() + QLatin1Char('\n')
            + QCoreApplication::translate("main", "Try 'kestrova-refresher --help'."));
        return 1;
    case CommandLine::Parsed::Action::History: {
        // Whether the program runs or not: the history is a file. The last 24 hours' sum
        // comes last.
        const QList<RunRecord> runs = RunJournal().read();
        QString text;
        for (qsizetype i = std::max<qsizetype>(0, runs.size() - command.historyCount); i < runs.size(); ++i)
            text += RunWords::row(runs.at(i), RunWords::Place::Terminal).line() + QLatin1Char('\n');
        text += RunWords::summary(runs, QDateTime::currentDateTime(), RunWords::Place::Terminal) + QLatin1Char('\n');
        say(text);
        return 0;
    }
    case CommandLine::Parsed::Action::Run:
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Read before any application object, so that a wrong option is answered without a
    // display.
    const CommandLine::Parsed command = CommandLine::parse(argumentList(argc, argv));
    if (command.action != CommandLine::Parsed::Action::Run)
        return answerWithoutDisplay(argc, argv, command);
    const bool sandboxOff = CommandLine::sandboxOff(
        command, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
    if (EngineHelpers::sandboxRefused() && !sandboxOff) {
        QCoreApplication core(argc, argv);
        Translations::install(core);
        complain(QCoreApplication::translate("main",
            "the web engine does not run as root with its sandbox on.\n"
            "Run the program as your own user, or as root with the sandbox off:\n"
            "    kestrova-refresher --no-sandbox"));
        return 1;
    }

    EngineHelpers::prepare(!sandboxOff);

    // The session's journal stays free of the web engine's start-up report, unless the
    // user chose the logging rules.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));

    // Drawn in software where the machine has no graphics device (see PlatformChoice).
    const QStringList engineSwitches = command.engineSwitches
        + PlatformChoice::applyDrawing(EngineHelpers::graphicsDevice())
        + WebProfile::engineSwitches(command.engineSwitches
            + qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // The application object reads Qt's options, and the engine its switches behind
    // --webEngineArgs; where QTWEBENGINE_CHROMIUM_FLAGS is set, the engine reads that
    // variable instead of the command line, so the switches join it there.
    QStringList applicationArguments = command.applicationArguments;
    if (!engineSwitches.isEmpty()) {
        if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + ' ' + engineSwitches.join(QLatin1Char(' ')).toLocal8Bit());
        else
            applicationArguments << QStringLiteral("--webEngineArgs") << engineSwitches;
    }
    QByteArrayList storage;
    for (const QString &a : std::as_const(applicationArguments))
        storage << a.toLocal8Bit();
    std::vector<char *> args;
    for (QByteArray &a : storage)
        args.push_back(a.data());
    args.push_back(nullptr);
    int appArgc = int(storage.size());

    PlatformChoice::apply(appArgc, args.data());
    Application app(appArgc, args.data());
    setNames();
    Application::setApplicationDisplayName(TFMain::Title);
    Application::setDesktopFileName(ProgramName::command());

    // One program per user: a later start shows the running one's window and ends; a start
    // while the running one ends waits for it and runs.
    SingleInstance instance(settingsFolder());
    if (!instance.claim()) {
        switch (instance.handOver()) {
        case SingleInstance::HandOver::Shown:
            qCDebug(lcApp) << "already running for this user; its window was shown";
            return 0;
        case SingleInstance::HandOver::NoAnswer:
            qCDebug(lcApp) << "already running for this user; it neither answered nor ended";
            return 1;
        case SingleInstance::HandOver::Claimed:
            qCDebug(lcApp) << "the program that was running has ended; this one runs";
            break;
        }
    }
    // Once the end begins, later starts are no longer answered: they wait and run.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);

    app.installChineseTranslations();

    // Being asked to end (a signal, the end of the session) ends the program as closing
    // its window does. The session manager's request to save (commit data) is no such
    // thing: the end of the session may still be called off after it; a session that does
    // end says so later (an X session manager's "die" quits through Qt itself).
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [](int signalNumber) {
        if (signalNumber == TerminationWatcher::SessionEnd)
            qCDebug(lcApp) << "ending with the session";
        else
            qCDebug(lcApp) << "ending on signal" << signalNumber;
        QCoreApplication::quit();
    });

    // The program's parts and its main window (Refresher puts them together).
    Refresher program;
    QObject::connect(&instance, &SingleInstance::activationRequested, &program, &Refresher::bringBack);
    program.start(command.row, command.minimized);
    return app.exec();
}
