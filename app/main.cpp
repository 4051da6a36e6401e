#include "Application.h"
#include "Diagnostics.h"
#include "PlatformChoice.h"
#include "SingleInstance.h"
#include "SysPublic.h"
#include "TerminationWatcher.h"
#include "WebProfile.h"
#include "uvlok.h"

#include <QCommandLineParser>

namespace {

void describeOptions(QCommandLineParser &parser, const QCommandLineOption &minimized)
{
    parser.setApplicationDescription(QStringLiteral("Keeps one member's listing on Kestrova fresh at an interval."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(minimized);
}

// --help and --version answer without a display.
bool asksForHelpOrVersion(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-refresher"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
}

} // namespace

int main(int argc, char *argv[])
{
    const QCommandLineOption minimized(
        QStringLiteral("minimized"), QStringLiteral("Start in the tray, without showing the window."));
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication core(argc, argv);
        setNames();
        QCommandLineParser parser;
        describeOptions(parser, minimized);
        // Qt's own options (-platform …) are not ours to refuse here.
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        parser.showHelp(); // both exit
        return 0;
    }

    PlatformChoice::apply(argc, argv);
    Application app(argc, argv);
    setNames();
    Application::setApplicationDisplayName(TFMain::Title);
    Application::setDesktopFileName(QStringLiteral("kestrova-refresher"));

    QCommandLineParser parser;
    describeOptions(parser, minimized);
    parser.process(app);

    // One program per user: a later start shows the running one's window and ends.
    SingleInstance instance(settingsFolder());
    if (!instance.claim()) {
        const bool answered = instance.activateRunning();
        qCDebug(lcApp) << "already running for this user;" << (answered ? "its window was shown" : "it did not answer");
        return answered ? 0 : 1;
    }

    app.installChineseTranslations();

    // Being asked to end (a signal, the end of the session) ends the program as closing
    // its window does.
    TerminationWatcher termination;
    QObject::connect(&termination, &TerminationWatcher::terminationRequested, &app, [](int signalNumber) {
        qCDebug(lcApp) << "ending on signal" << signalNumber;
        QCoreApplication::quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [] {
        qCDebug(lcApp) << "ending with the desktop session";
        QCoreApplication::quit();
    });

    int rc = 0;
    {
        WebProfile profile;
        TFMain mainWindow;
        FMain = &mainWindow;
        QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow, &TFMain::bringBack);
        if (parser.isSet(minimized))
            mainWindow.startInTray();
        else
            mainWindow.show();
        rc = app.exec();
        // Pages go before the profile: refresh windows, then the main window.
        app.destroyOwnedWindows();
        FMain = nullptr;
    }
    return rc;
}
