/*
 * Runs the program's windows and web engine from a test in a private home, drives them through the
 * event loop, and starts the outside programs a test needs. prepareEnvironment() goes first,
 * before the application object exists: it sets variables that are read at startup, and records
 * the earlier drawing variables so that programEnvironment() can put them back for child
 * processes. Waits for pages, process output, a bus or a secret service go through waitUntil(),
 * which polls a condition in a nested event loop, so slots and timers of other objects can run
 * during them.
 */
#include "TestSupport.h"

#include "WebProfile.h"

#include "AppIcon.h"
#include "EngineHelpers.h"
#include "PlatformChoice.h"
#include "TWebBrowser.h"
#include "UnattendedPage.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace TestSupport {

namespace {
    // Made on the first call and removed with its contents at process exit, so the paths put in
    // the environment hold for the whole run.
    QTemporaryDir *home()
    {
        static QTemporaryDir dir;
        return &dir;
    }

    // What choosing how to draw changes in the test's environment, as it was before.
    const char *const DrawingVariables[]
        = { "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION", "QTWEBENGINE_CHROMIUM_FLAGS" };
    // Holds only the variables that were set: a missing key means "was unset", and
    // programEnvironment() then removes that variable. It must be filled before the drawing is
    // chosen.
    QProcessEnvironment *beforeDrawing()
    {
        static QProcessEnvironment env;
        return &env;
    }
} // namespace

// Starts from the current environment, so child programs share the test's private XDG folders;
// only the drawing variables are turned back.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : DrawingVariables) {
        const QString key = QLatin1String(name);
        if (beforeDrawing()->contains(key))
            env.insert(key, beforeDrawing()->value(key));
        else
            env.remove(key);
    }
    return env;
}

void prepareEnvironment()
{
    const QString base = home()->path();
    for (const char *sub : { "config", "data", "cache", "state" })
        QDir(base).mkpath(QLatin1String(sub));
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (base + QStringLiteral("/state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toLocal8Bit());
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Programs the test starts choose how to draw for themselves.
    for (const char *name : DrawingVariables) {
        // Recorded before the flags are rewritten below; otherwise child programs would inherit
        // the switches meant for this process. A variable set to an empty value counts as set and
        // comes back empty.
        if (qEnvironmentVariableIsSet(name))
            beforeDrawing()->insert(QLatin1String(name), qEnvironmentVariable(name));
    }
    // The windows drawn as the program draws them on this machine.
    // And the engine's own switches, as the program gives them.
    const QStringList switches = PlatformChoice::applyDrawing(EngineHelpers::graphicsDevice())
        + WebProfile::engineSwitches(
            qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts));
    // Added after whatever the variable holds by now: "--a" with switches "--b" and "--c" gives
    // "--a --b --c". When it was unset, trimming drops the leading space.
    if (!switches.isEmpty())
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") + QLatin1Char(' ') + switches.join(QLatin1Char(' ')))
                .trimmed()
                .toLocal8Bit());
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // Objects freed with deleteLater() go as they would in the program's own event loop:
    // those of the caller's level here, those of the nested loop in the poll below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Tells the two ways out of the loop apart: condition met, or deadline reached.
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The condition is asked about every 5 ms, in between other events. One that blocks delays the
    // deadline too, so the wait can outlast `timeoutMs`.
    poll.start(5);
    deadline.start(timeoutMs);
    loop.exec();
    // Once met, the condition is not asked again (it may consume what it found); at the
    // deadline, once more.
    return met || condition();
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QVariant evaluate(TWebBrowser *browser, const QString &code, bool pageWorld, int timeoutMs)
{
    QVariant result;
    // A flag of its own, because a script's value may itself be an invalid QVariant, which is also
    // what a timeout returns.
    bool done = false;
    browser->page()->runJavaScript(
        code, pageWorld ? UnattendedPage::PageWorld : UnattendedPage::SafeWorld, [&](const QVariant &v) {
            result = v;
            done = true;
        });
    if (!waitUntil([&] { return done; }, timeoutMs))
        return QVariant();
    return result;
}

bool loadAndWait(TWebBrowser *browser, const QUrl &url, int timeoutMs)
{
    // Listens before navigating, so that a completion arriving early is not missed.
    QSignalSpy completed(browser, &TWebBrowser::OnDocumentComplete);
    browser->Navigate(url);
    return waitUntil(
        [&] {
            // Looks through every completion so far, as others may come before the one for `url`.
            // A page that ends at another address never matches, and the wait runs out.
            for (const QList<QVariant> &args : completed) {
                // "/a/" and "/a" count as the same page.
                if (args.at(0).toUrl().adjusted(QUrl::StripTrailingSlash) == url.adjusted(QUrl::StripTrailingSlash)) {
                    return !browser->Busy();
                }
            }
            return false;
        },
        timeoutMs);
}

int countWindows(const char *className)
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // inherits() also accepts subclasses, so a base class name counts the windows derived from
        // it.
        if (w->inherits(className))
            ++n;
    }
    return n;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Blocks for up to 5 s after the request and 3 s more after the kill, without running the
    // test's event loop.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool waitForOutput(QProcess &process, const QByteArray &word, int timeoutMs)
{
    // Gathers output over all polls, since a word can arrive in pieces ("rea", then "dy"). What is
    // read here is used up: a later call sees only newer output.
    QByteArray said;
    return waitUntil([&] { return (said += process.readAllStandardOutput()).contains(word); }, timeoutMs);
}

QString runTool(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    // False also when the program could not be started. The exit code plays no part in the result.
    if (!p.waitForFinished(timeoutMs))
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

bool showsAPicture(const QImage &image)
{
    if (image.isNull())
        return false;
    // Compared with its alpha, so a fully transparent image is flat, and so is one of a single
    // pixel.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

QString iconProblem(const QIcon &icon)
{
    for (int size : AppIcon::Sizes) {
        const QPixmap pixmap = icon.pixmap(QSize(size, size));
        if (pixmap.isNull())
            return QStringLiteral("no picture at %1 px").arg(size);
        // An icon may give a smaller picture than asked for: one holding only 16 px, asked for 32,
        // is reported as "32 px renders at 16x16".
        if (pixmap.size() != QSize(size, size))
            return QStringLiteral("%1 px renders at %2x%3").arg(size).arg(pixmap.width()).arg(pixmap.height());
        if (!showsAPicture(pixmap.toImage()))
            return QStringLiteral("one flat colour at %1 px").arg(size);
    }
    return {};
}

QString privateBusAddress(const QString &name)
{
    // One folder for the whole process: different names give separate buses side by side, and the
    // same name gives the same address again.
    static QTemporaryDir folder;
    return QStringLiteral("unix:path=") + folder.path() + QLatin1Char('/') + name;
}

QString startPrivateBus(QProcess &bus, const QString &address)
{
    QStringList arguments { QStringLiteral("--config-file=" KESTROVA_BUS_CONFIG), QStringLiteral("--nofork") };
    // With no address given, the daemon picks one and prints it on descriptor 1, its standard
    // output, where it is read below. With one given, the socket file's appearance is the sign of
    // readiness.
    arguments << (address.isEmpty() ? QStringLiteral("--print-address=1") : QStringLiteral("--address=") + address);
    bus.start(QStringLiteral("dbus-daemon"), arguments);
    if (!bus.waitForStarted(5000))
        return {};
    if (address.isEmpty()) {
        if (!waitUntil([&] { return bus.canReadLine(); }, 5000))
            return {};
        return QString::fromLatin1(bus.readLine()).trimmed();
    }
    // "unix:path=/tmp/x/bus,guid=12" becomes "/tmp/x/bus,guid=12" after the first "=", then
    // "/tmp/x/bus" before the comma.
    const QString path = address.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0);
    return waitUntil([&] { return QFile::exists(path); }, 5000) ? address : QString();
}

bool waitForSecretService(const QString &busAddress, int timeoutMs)
{
    return waitUntil(
        [&] {
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Set for the probe alone; the test's own bus address stays as it is.
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("dbus-send"),
                { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                    QStringLiteral("string:org.freedesktop.secrets") });
            // The question goes to the bus itself, so asking does not start the service. Each
            // probe may block for 3 s, and a failed one counts as "not yet".
            return probe.waitForFinished(3000) && probe.readAllStandardOutput().contains("boolean true");
        },
        timeoutMs);
}

} // namespace TestSupport
