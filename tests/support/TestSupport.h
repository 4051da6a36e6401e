#pragma once

#include "Application.h"
#include "TestClock.h"

#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <functional>

class TWebBrowser;

namespace TestSupport {

// Gives the test process its own home for settings, profile data and runtime files, and
// lets the web engine start as root (its sandbox refuses to run as root).
void prepareEnvironment();
// The environment for programs a test starts: the test's own, before it chose how its
// windows are drawn (each program chooses for itself).
QProcessEnvironment programEnvironment();

// Waits, running the event loop, until `condition` holds or `timeoutMs` passed. QTest's
// own waits sleep between rounds of events, which slows the web engine (its browser side
// runs on this thread) by an order of magnitude; this one never sleeps. Once `condition`
// held it is not asked again, so it may consume what it looked for.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
// Runs the event loop for `ms` milliseconds.
void wait(int ms);

// Runs `code` in the top-level page of `browser` and waits for its value.
QVariant evaluate(TWebBrowser *browser, const QString &code, bool pageWorld = false, int timeoutMs = 5000);
// Loads `url` and waits for the top-level page's completion.
bool loadAndWait(TWebBrowser *browser, const QUrl &url, int timeoutMs = 10000);

// Top-level windows whose class is `className`, visible or not.
int countWindows(const char *className);

// Stops a helper process by its own id: asked first, then killed.
void stopProcess(QProcess &process);
// Waits until `process` has printed `word` on its standard output.
bool waitForOutput(QProcess &process, const QByteArray &word, int timeoutMs);

// Runs an X tool and returns what it printed (empty on failure).
QString runTool(const QString &program, const QStringList &arguments, int timeoutMs = 10000);

// Whether `image` shows a picture: not null, and more than one colour.
bool showsAPicture(const QImage &image);
// Whether `icon` renders a picture at every size the program carries ("" when it does,
// otherwise what is wrong).
QString iconProblem(const QIcon &icon);

// The address of a bus of the test's own, "unix:path=<a private folder>/<name>", for a
// test that must set its bus address before it starts (where no bus runs yet).
QString privateBusAddress(const QString &name);

// Starts dbus-daemon in `bus` as a bus of the test's own, at `address` ("unix:path=…"), or
// at a free address when it is empty: a session bus that starts no service by itself, so
// that a name asked for before its service runs is simply missing (no keyring of the
// machine's comes up in its place). Returns the bus's address once it takes connections,
// "" when it did not start.
QString startPrivateBus(QProcess &bus, const QString &address = {});

// Waits until a Secret Service owns its name on the bus at `busAddress`.
bool waitForSecretService(const QString &busAddress, int timeoutMs = 5000);

} // namespace TestSupport

namespace TestSupport {

// Runs the test class; it (and every window and profile it holds) goes before the
// application object.
template<typename TestClass>
int runTests(int argc, char *argv[])
{
    TestClass tc;
    return QTest::qExec(&tc, argc, argv);
}

} // namespace TestSupport

// main() for a test class: the real application object, as the program has it.
#define KESTROVA_TEST_MAIN(TestClass)                                                                                  \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::prepareEnvironment();                                                                             \
        Application app(argc, argv);                                                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        return TestSupport::runTests<TestClass>(argc, argv);                                                           \
    }

#define KTRY_VERIFY(expr, timeoutMs) QVERIFY(TestSupport::waitUntil([&]() -> bool { return bool(expr); }, timeoutMs))
#define KTRY_COMPARE(actual, expected, timeoutMs)                                                                      \
    do {                                                                                                               \
        TestSupport::waitUntil([&]() -> bool { return (actual) == (expected); }, timeoutMs);                           \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
