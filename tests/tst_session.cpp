// A desktop that manages its session with the X session-management protocol (as Xfce,
// MATE, LXQt and Plasma on X11 do), played by a stand-in session manager: saving the
// session, or an end of the session that is called off, leaves the program running; the
// end of the session ends it as closing its window does; the session is asked never to
// start it again by itself.
#include "ProgramRunner.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QProcess>

class TestSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void sessionRequests_data();
    void sessionRequests();

private:
    // Waits until the session manager has said `word`; what it said up to there is used.
    bool managerSaid(const QByteArray &word, int timeoutMs = 10000);

    StandInSite m_site;
    QProcess m_manager;
    QByteArray m_said;
    QByteArray m_heard; // what came before the word last waited for
    QString m_address;
};

void TestSession::initTestCase()
{
    QVERIFY(m_site.start());
}

void TestSession::init()
{
    m_said.clear();
    m_manager.start(QStringLiteral(KESTROVA_SESSION_MANAGER_STANDIN), {});
    QVERIFY(m_manager.waitForStarted(5000));
    QVERIFY2(managerSaid("\n", 5000), m_manager.readAllStandardError().constData());
    QVERIFY(m_heard.startsWith("SESSION_MANAGER="));
    m_address = QString::fromLatin1(m_heard.mid(16));
}

void TestSession::cleanup()
{
    TestSupport::stopProcess(m_manager);
}

bool TestSession::managerSaid(const QByteArray &word, int timeoutMs)
{
    return TestSupport::waitUntil(
        [&] {
            m_said += m_manager.readAllStandardOutput();
            const qsizetype at = m_said.indexOf(word);
            if (at < 0)
                return false;
            m_heard = m_said.left(at);
            m_said.remove(0, at + word.size());
            return true;
        },
        timeoutMs);
}

void TestSession::sessionRequests_data()
{
    QTest::addColumn<bool>("inTray");
    QTest::addColumn<QByteArrayList>("requests");
    QTest::addColumn<bool>("ends");
    QTest::newRow("the session saved") << false << QByteArrayList { "checkpoint" } << false;
    QTest::newRow("an end called off, in the tray") << true << QByteArrayList { "logout", "cancel" } << false;
    QTest::newRow("the end of the session") << false << QByteArrayList { "logout", "die" } << true;
    QTest::newRow("the end of the session, in the tray") << true << QByteArrayList { "logout", "die" } << true;
}

void TestSession::sessionRequests()
{
    QFETCH(bool, inTray);
    QFETCH(QByteArrayList, requests);
    QFETCH(bool, ends);
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setEnvironment(QStringLiteral("SESSION_MANAGER"), m_address);
    if (inTray) {
        program.setArguments({ QStringLiteral("--minimized") });
        QVERIFY(program.launch());
        KTRY_VERIFY(!program.trayIconWindow().isEmpty(), 15000);
    } else {
        QVERIFY(program.start());
    }
    QVERIFY2(managerSaid("registered"), qPrintable(program.errorOutput()));

    for (const QByteArray &request : requests) {
        m_manager.write(request + '\n');
        // The program answers each request to save, and asks never to be restored by the
        // session: its autostart entry starts it, in the tray and with the settings row.
        if (request == "checkpoint" || request == "logout") {
            QVERIFY2(managerSaid("saved"), qPrintable(program.errorOutput()));
            QVERIFY2(m_heard.contains("RestartStyleHint=3"), m_heard.constData()); // SmRestartNever
        }
    }
    if (ends) {
        const int status = program.waitForExit(8000);
        QVERIFY2(status == 0, qPrintable(QStringLiteral("exit status %1: %2").arg(status).arg(program.errorOutput())));
        const QString errors = program.errorOutput();
        QVERIFY2(!errors.contains(QLatin1String("still not deleted")), qPrintable(errors));
        return;
    }
    TestSupport::wait(1500);
    QVERIFY2(program.isRunning(), qPrintable(program.errorOutput()));
    QVERIFY(!(inTray ? program.trayIconWindow() : program.visibleMainWindow()).isEmpty());
    // The session is still managed: it saves again when asked.
    m_manager.write("checkpoint\n");
    QVERIFY(managerSaid("saved"));
    program.terminate();
    QCOMPARE(program.waitForExit(8000), 0);
}

KESTROVA_TEST_MAIN(TestSession)
#include "tst_session.moc"
