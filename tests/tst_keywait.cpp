// A sealed password whose key is out of reach (the program started before the desktop's
// keyring, or the keyring stayed locked): no login goes out with an empty password, and
// once the keyring appears the box fills by itself and the next refresh logs in.
//
// This test process has a session bus address of its own, where no bus runs at first.

#include "MainWindowFixture.h"
#include "PasswordVault.h"
#include "StandInSite.h"
#include "SysPublic.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

using Site = StandInSite;

namespace {

const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");

QTemporaryDir &busDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString busAddress()
{
    return QStringLiteral("unix:path=") + busDir().path() + QStringLiteral("/bus");
}

// A session bus at the fixed address with a gnome-keyring on it, its keyrings in a
// private folder that outlives the daemon.
class Keyring {
public:
    ~Keyring() { stop(); }

    bool start()
    {
        const QString dir = busDir().path();
        QDir().mkpath(dir + QStringLiteral("/keyring-data"));
        QDir().mkpath(dir + QStringLiteral("/keyring-runtime"));
        QFile::setPermissions(
            dir + QStringLiteral("/keyring-runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + busAddress() });
        if (!m_bus.waitForStarted(5000)
            || !TestSupport::waitUntil([&] { return QFile::exists(dir + QStringLiteral("/bus")); }, 5000))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/keyring-data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir + QStringLiteral("/keyring-runtime"));
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!m_keyring.waitForStarted(5000))
            return false;
        m_keyring.write("keywait-keyring");
        m_keyring.closeWriteChannel();
        return TestSupport::waitForSecretService(busAddress());
    }

    void stop()
    {
        for (QProcess *p : { &m_keyring, &m_bus }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
        QFile::remove(busDir().path() + QStringLiteral("/bus"));
    }

    // Runs secret-tool on this bus; its exit code, or -1 when it did not finish.
    int tool(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("secret-tool"), arguments);
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(5000))
            return -1;
        return p.exitCode();
    }

private:
    QProcess m_bus;
    QProcess m_keyring;
};

} // namespace

class TestKeyWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noBlankLoginsUntilTheKeyringAppears();

private:
    Site m_site;
    MainWindowFixture m_main;
    Keyring m_keyring;
};

void TestKeyWait::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));

    // An earlier run stored the key in the keyring and the password sealed with it.
    QByteArray key(PasswordVault::KeyBytes, Qt::Uninitialized);
    for (char &b : key)
        b = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(m_keyring.start());
    QCOMPARE(m_keyring.tool({ QStringLiteral("store"), QStringLiteral("--label=key"), QStringLiteral("xdg:schema"),
                                QStringLiteral("net.vlok.KestrovaRefresher.PasswordKey"), QStringLiteral("application"),
                                QStringLiteral("kestrova-refresher") },
                 key.toBase64()),
        0);
    m_keyring.stop();
    QVERIFY(SaveSetting(QStringLiteral("UserName"), User));
    QVERIFY(SaveSetting(QStringLiteral("PSW"), *PasswordVault::sealWith(key, Password)));
}

void TestKeyWait::noBlankLoginsUntilTheKeyringAppears()
{
    // Start without any Secret Service.
    QVERIFY(m_main.open(m_site.config()));
    m_main->setKeyRetryInterval(300);
    m_main->setRefreshTiming(500, 4000);
    QCOMPARE(m_main->eUser->text(), User);
    QCOMPARE(m_main->ePassword->text(), QString());
    QVERIFY(m_main->passwordWithheld());

    // The site asks for a login: nothing is typed, nothing posted.
    QTest::mouseClick(m_main->Button1, Qt::LeftButton);
    KTRY_VERIFY(!m_site.requestsTo(Site::Hr, QStringLiteral("/cLogin.aspx")).isEmpty(), 10000);
    TestSupport::wait(1500);
    QCOMPARE(m_site.logins().size(), 0);
    QVERIFY(!QSettings(settingsFolder() + QStringLiteral("/vlok.ini"), QSettings::IniFormat)
                 .value(QStringLiteral("PSW"))
                 .toString()
                 .isEmpty());

    // The keyring comes up: the box fills by itself, and the next refresh logs in.
    QVERIFY(m_keyring.start());
    KTRY_COMPARE(m_main->ePassword->text(), Password, 5000);
    QVERIFY(!m_main->passwordWithheld());
    QTest::mouseClick(m_main->Button1, Qt::LeftButton);
    KTRY_COMPARE(m_site.refreshes().size(), 1, 10000);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    Application app(argc, argv);
    return TestSupport::runTests<TestKeyWait>(argc, argv);
}

#include "tst_keywait.moc"
