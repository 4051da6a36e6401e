// The real program when the Secret Service is missing or locked: it starts at once, the
// user name works, and the password is never written in the clear.

#include "ProgramRunner.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {

// A session bus of its own with a gnome-keyring on it, so that locking it touches no
// other test.
class PrivateKeyring {
public:
    ~PrivateKeyring()
    {
        for (QProcess *p : { &m_keyring, &m_bus }) {
            p->terminate();
            if (!p->waitForFinished(3000)) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }

    bool start()
    {
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        if (!m_bus.waitForStarted(5000) || !TestSupport::waitUntil([&] { return m_bus.canReadLine(); }, 5000))
            return false;
        m_address = QString::fromLatin1(m_bus.readLine()).trimmed();
        // Its keyrings live in a folder of its own, in the foreground, stopped by its own id.
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!m_keyring.waitForStarted(5000))
            return false;
        m_keyring.write("private-keyring");
        m_keyring.closeWriteChannel();
        return !m_address.isEmpty() && TestSupport::waitForSecretService(m_address);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }
    QString address() const { return m_address; }

    int lock()
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        // Locks every collection, as a screen locker or "lock keyring" does.
        tool.start(QStringLiteral("dbus-send"),
            { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                QStringLiteral("org.freedesktop.Secret.Service.Lock"),
                QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login,/org/freedesktop/secrets/"
                               "aliases/default") });
        tool.waitForFinished(10000);
        return tool.exitCode();
    }

private:
    QTemporaryDir m_data;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

const QPoint UserBox(64 + 60, 46 + 10);
const QPoint PasswordBox(248 + 60, 46 + 10);

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noSecretService();
    void lockedKeyring();

private:
    void typeInto(ProgramRunner &program, QPoint box, const QString &text, bool leave);

    StandInSite m_site;
};

void TestKeyring::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(StandInSite::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
}

void TestKeyring::typeInto(ProgramRunner &program, QPoint box, const QString &text, bool leave)
{
    program.click(program.mainWindow(), box.x(), box.y());
    program.key(program.mainWindow(), QStringLiteral("ctrl+a"));
    program.type(program.mainWindow(), text);
    if (leave)
        program.key(program.mainWindow(), QStringLiteral("Tab"));
    TestSupport::wait(500);
}

void TestKeyring::noSecretService()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setSetting(QStringLiteral("UserName"), QStringLiteral("old"));
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    QVERIFY(program.start());
    QVERIFY2(program.elapsedSinceStartMs() < 8000, qPrintable(QString::number(program.elapsedSinceStartMs())));

    typeInto(program, UserBox, QStringLiteral("newname"), true);
    typeInto(program, PasswordBox, QStringLiteral("hunter22"), false);
    KTRY_VERIFY(program.settingsText().contains(QLatin1String("UserName=newname")), 3000);
    QVERIFY(!program.settingsText().contains(QLatin1String("PSW")));
    QVERIFY(!program.settingsText().contains(QLatin1String("hunter22")));
    QVERIFY(program.isRunning());
}

void TestKeyring::lockedKeyring()
{
    PrivateKeyring keyring;
    QVERIFY(keyring.start());
    QString sealed;
    {
        // First run, keyring open: the key is made and the password stored sealed.
        ProgramRunner program;
        program.setSites(m_site.config());
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.address());
        QVERIFY(program.start());
        typeInto(program, UserBox, QStringLiteral("member01"), true);
        typeInto(program, PasswordBox, QStringLiteral("first-pw"), false);
        KTRY_VERIFY(program.settingsText().contains(QLatin1String("PSW=sealed:v1:")), 5000);
        sealed = program.settingsText().section(QStringLiteral("PSW="), 1).section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!program.settingsText().contains(QLatin1String("first-pw")));

        // The next run, keyring locked: it starts at once and never writes the password.
        QCOMPARE(keyring.lock(), 0);
        program.closeWindow(program.mainWindow());
        QCOMPARE(program.waitForExit(10000), 0);
        QVERIFY(program.start());
        QVERIFY2(program.elapsedSinceStartMs() < 8000, qPrintable(QString::number(program.elapsedSinceStartMs())));
        // The keyring asks once to be unlocked; the user declines.
        QString prompt;
        KTRY_VERIFY(!(prompt = TestSupport::runTool(QStringLiteral("xdotool"),
                          { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                              QStringLiteral("gcr-prompter") })
                                   .trimmed())
                         .isEmpty(),
            10000);
        TestSupport::wait(500);
        TestSupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("Escape") });
        KTRY_VERIFY(TestSupport::runTool(QStringLiteral("xdotool"),
                        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                            QStringLiteral("gcr-prompter") })
                        .trimmed()
                        .isEmpty(),
            10000);
        QVERIFY(program.isRunning());
        typeInto(program, UserBox, QStringLiteral("member02"), true);
        typeInto(program, PasswordBox, QStringLiteral("second-pw"), false);
        KTRY_VERIFY(program.settingsText().contains(QLatin1String("UserName=member02")), 3000);
        const QString text = program.settingsText();
        QVERIFY(!text.contains(QLatin1String("second-pw")));
        QVERIFY(!text.contains(QLatin1String("first-pw")));
        QVERIFY(text.contains(QStringLiteral("PSW=") + sealed)); // the old sealed value, untouched
        QVERIFY(program.isRunning());
    }
}

KESTROVA_TEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
