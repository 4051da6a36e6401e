// Hidden mode on a Wayland desktop, under a real compositor (Weston, headless, with
// XWayland). Where X11 is there too, the program takes it and a hidden refresh window sits
// above the screen as on X11; where only Wayland is there, it is shown minimised and
// without focus. Either way its page does the refresh.
//
// KESTROVA_WAYLAND_MODE picks the desktop: "xwayland" or "wayland" (Wayland alone).

#include "MainWindowFixture.h"
#include "PlatformChoice.h"
#include "ProgramRunner.h"
#include "StandInSite.h"
#include "TPanel.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWindow>

#include <csignal>
#include <unistd.h>

using Site = StandInSite;

namespace {

const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");

bool xwaylandMode()
{
    return qEnvironmentVariable("KESTROVA_WAYLAND_MODE") != QLatin1String("wayland");
}

// A headless Weston with XWayland, in a runtime folder of its own, stopped by its own id.
class Compositor {
public:
    ~Compositor() { TestSupport::stopProcess(m_weston); }

    bool start()
    {
        m_runtime = m_dir.path() + QStringLiteral("/runtime");
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = QStringLiteral("kestrova-test-%1").arg(::getpid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        m_weston.start(QStringLiteral("weston"),
            { QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--xwayland"),
                QStringLiteral("--socket=") + m_socket, QStringLiteral("--idle-time=0") });
        if (!m_weston.waitForStarted(5000))
            return false;
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        QByteArray log;
        for (int i = 0; i < 100 && m_display.isEmpty(); ++i) {
            m_weston.waitForReadyRead(100);
            log += m_weston.readAll();
            const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(log));
            if (m.hasMatch() && QFile::exists(m_runtime + QLatin1Char('/') + m_socket))
                m_display = m.captured(1);
        }
        if (m_display.isEmpty())
            qWarning("weston did not come up: %s", log.constData());
        return !m_display.isEmpty();
    }

    QString runtime() const { return m_runtime; }
    QString socket() const { return m_socket; }
    QString xDisplay() const { return m_display; }

private:
    QTemporaryDir m_dir;
    QProcess m_weston;
    QString m_runtime;
    QString m_socket;
    QString m_display;
};

} // namespace

class TestWayland : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hiddenRefreshWindow();
    void realProgram();

private:
    Site m_site;
    MainWindowFixture m_main;
};

void TestWayland::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), xwaylandMode() ? QStringLiteral("xcb") : QStringLiteral("wayland"));
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    QVERIFY(m_main.open(m_site.config()));
    m_main.runs().setTiming({ 3000, 15000 });
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    TestClock::setTimeOfDay(QTime(12, 0, 0));
}

void TestWayland::cleanupTestCase()
{
    TestClock::restore();
    m_main.close();
}

void TestWayland::hiddenRefreshWindow()
{
    // The site takes its time over the refresh's answer: the window stays while it waits.
    m_site.setRefreshAnswer(Site::RefreshAnswer::Slow);
    const auto restore = qScopeGuard([this] { m_site.setRefreshAnswer(Site::RefreshAnswer::Normal); });
    m_main.control<QCheckBox>("CheckBox1")->setChecked(true);
    QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(400, 70)); // a tick at once
    QCOMPARE(m_main.opened.size(), 1);
    QPointer<TFweb> window = m_main.opened.first();
    QVERIFY(window->isPlacedOffScreen());
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000); // its page did the whole job
    QVERIFY(window);
    QVERIFY(!window->isActiveWindow());
    QVERIFY(QGuiApplication::focusWindow() != window->windowHandle());

    if (xwaylandMode()) {
        // Above the top of the screen, mapped, as on X11.
        const QString info = TestSupport::runTool(
            QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window->winId()) });
        QVERIFY2(info.contains(QLatin1String("Absolute upper-left Y:  -1000")), qPrintable(info));
        QVERIFY2(info.contains(QLatin1String("Map State: IsViewable")), qPrintable(info));
    } else {
        // Minimising is a request Wayland never confirms (Qt reports the window as not
        // minimised right after asking); what shows is that the window took no focus,
        // also after the request, and its page did the job.
        TestSupport::wait(500);
        QVERIFY(window);
        QVERIFY(!window->isActiveWindow());
        QVERIFY(QGuiApplication::focusWindow() != window->windowHandle());
    }
    m_main.control<QCheckBox>("CheckBox1")->setChecked(false);
}

void TestWayland::realProgram()
{
    // The program as a Wayland session starts it, with no platform chosen. Where XWayland is
    // there it takes X11: its main window is an X window of XWayland's. (Input cannot be sent
    // through XWayland here, its XTEST crashes the headless server, so the hidden refresh
    // window is shown in hiddenRefreshWindow, by the same windows in this process.)
    m_site.clearRecords();
    ProgramRunner program;
    program.unsetEnvironment(QStringLiteral("QT_QPA_PLATFORM"));
    // The compositor's socket lives in the session's runtime folder.
    program.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    program.setSites(m_site.config());
    if (xwaylandMode()) {
        QVERIFY(program.start());
        QVERIFY(!program.mainWindow().isEmpty());
    } else {
        QVERIFY(program.launch());
    }
    KTRY_VERIFY(!m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).isEmpty(), 10000);
    TestSupport::wait(500);
    QVERIFY2(program.isRunning(), qPrintable(program.errorOutput()));
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    Compositor compositor;
    if (!compositor.start())
        return 1;
    // The desktop as a Wayland session presents it to programs.
    qputenv("XDG_RUNTIME_DIR", compositor.runtime().toLocal8Bit());
    qputenv("WAYLAND_DISPLAY", compositor.socket().toLocal8Bit());
    qputenv("XDG_SESSION_TYPE", "wayland");
    qunsetenv("QT_QPA_PLATFORM");
    if (xwaylandMode())
        qputenv("DISPLAY", compositor.xDisplay().toLocal8Bit());
    else
        qunsetenv("DISPLAY");
    PlatformChoice::apply(argc, argv);
    Application app(argc, argv);
    return TestSupport::runTests<TestWayland>(argc, argv);
}

#include "tst_wayland.moc"
