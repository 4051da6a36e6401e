// The program as an ordinary user runs it, with the web engine's sandbox on: its standard
// error (the desktop session's journal) stays quiet while pages load. The suite runs as
// root, where the sandbox cannot be on, so the program runs here as the existing user
// "nobody", from a copy in the installed layout, with a home of its own.

#include "StandInSite.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

class TestSandbox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quietWithTheSandboxOn_data();
    void quietWithTheSandboxOn();
};

void TestSandbox::quietWithTheSandboxOn_data()
{
    QTest::addColumn<bool>("withModule");
    QTest::newRow("as a package installs it") << true;
    // A copy of the program away from its module loads nothing from the build tree into
    // the engine's helpers, whatever lies there.
    QTest::newRow("a copy without its warm-up module") << false;
}

void TestSandbox::quietWithTheSandboxOn()
{
    QFETCH(bool, withModule);
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as another user needs root, the user nobody and setpriv");
    // The information page's host is unreachable: the pane shows the engine's error page,
    // whose rendering is what reads the font configuration inside the sandbox.
    StandInSite site;
    QVERIFY(site.start());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // The program and its font configuration warm-up as a package installs them.
    QTemporaryDir root;
    QVERIFY(QFile::setPermissions(root.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString warmup = QDir(bin).filePath(QStringLiteral(KESTROVA_WARMUP_RELATIVE));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(QFileInfo(warmup).path()));
    QVERIFY(QFile::copy(QStringLiteral(KESTROVA_PROGRAM), bin + QStringLiteral("/kestrova-refresher")));
    if (withModule)
        QVERIFY(QFile::copy(QStringLiteral(KESTROVA_WARMUP_BUILD_PATH), warmup));

    // Its home, with the stand-in site's hosts in its settings.
    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config/vlok")) && QDir().mkpath(home + QStringLiteral("/run")));
    {
        QSettings settings(home + QStringLiteral("/.config/vlok/vlok.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("HRHost"), site.config().hrHost);
        settings.setValue(QStringLiteral("MainHost"), site.config().mainHost);
        settings.setValue(QStringLiteral("PublisherHost"), unreachable);
    }
    QProcess chown;
    chown.start(QStringLiteral("chown"), { QStringLiteral("-R"), QStringLiteral("nobody:"), home });
    QVERIFY(chown.waitForFinished(5000) && chown.exitCode() == 0);
    QVERIFY(
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // No session bus for it (none is started on its behalf), the suite's engine switches.
    // The sanitizers' options, where the suite runs under them (scripts/test --sanitize).
    const auto sanitizerOptions = [] {
        QStringList options;
        for (const char *name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS" }) {
            if (qEnvironmentVariableIsSet(name))
                options << QLatin1String(name) + QLatin1Char('=') + qEnvironmentVariable(name);
        }
        return options;
    };
    QProcess program;
    program.start(QStringLiteral("setpriv"),
        QStringList { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=%1").arg(nobody->pw_gid),
            QStringLiteral("--clear-groups"), QStringLiteral("--"), QStringLiteral("env"), QStringLiteral("-i"),
            QStringLiteral("HOME=") + home, QStringLiteral("XDG_RUNTIME_DIR=") + home + QStringLiteral("/run"),
            QStringLiteral("DISPLAY=") + qEnvironmentVariable("DISPLAY"), QStringLiteral("PATH=/usr/bin:/bin"),
            QStringLiteral("QT_QPA_PLATFORM=xcb"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"),
            QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=")
                + TestSupport::programEnvironment().value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")),
            // The diagnostics say which warm-up the helpers get.
            withModule ? QStringLiteral("KESTROVA_TEST=1")
                       : QStringLiteral("QT_LOGGING_RULES=kestrova.app.debug=true") }
            + sanitizerOptions() + QStringList { bin + QStringLiteral("/kestrova-refresher") });
    QVERIFY(program.waitForStarted(5000));
    const qint64 pid = program.processId(); // setpriv and env hand their process on to the program
    TestSupport::wait(6000); // the pane's error page has been rendered
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY(program.waitForFinished(15000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 0);
    if (!withModule) {
        QVERIFY2(errors.contains(QLatin1String("no font configuration warm-up")), qPrintable(errors));
        QVERIFY2(
            !errors.contains(QFileInfo(QStringLiteral(KESTROVA_WARMUP_BUILD_PATH)).fileName()), qPrintable(errors));
        return;
    }
    QVERIFY2(!errors.contains(QLatin1String("Fontconfig")), qPrintable(errors));
    QVERIFY2(errors.trimmed().isEmpty(), qPrintable(errors));
}

KESTROVA_TEST_MAIN(TestSandbox)
#include "tst_sandbox.moc"
