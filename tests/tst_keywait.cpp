// A sealed password whose key is out of reach (the program started before the desktop's
// keyring, or the keyring stayed locked): no login goes out with an empty password, and
// once the keyring appears the box fills by itself and the next refresh logs in.
//
// This test process has a session bus address of its own, where no bus runs at first.

#include "MainWindowFixture.h"
#include "PasswordVault.h"
#include "PrivateKeyring.h"
#include "StandInSite.h"
#include "SysPublic.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QAction>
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

// PSW as the settings file holds it.
QString storedPassword()
{
    finishSettingsWrites();
    return QSettings(settingsFolder() + QStringLiteral("/vlok.ini"), QSettings::IniFormat)
        .value(QStringLiteral("PSW"))
        .toString();
}

QString busAddress()
{
    return TestSupport::privateBusAddress(QStringLiteral("bus"));
}

} // namespace

class TestKeyWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noBlankLoginsUntilTheKeyringAppears();

private:
    Site m_site;
    MainWindowFixture m_main;
    PrivateKeyring m_keyring;
    // The keyrings outlive the keyring's daemon: it comes back with what it held.
    QTemporaryDir m_keyringData;
    PrivateKeyring::Options keyringOptions() const { return { busAddress(), "keywait-keyring", m_keyringData.path() }; }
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
    QVERIFY(m_keyring.start(keyringOptions()));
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
    Refresher::Timing timing;
    timing.keyRetryMs = 300;
    timing.sealDelayMs = 100;
    QVERIFY(m_main.open(m_site.config(), timing));
    m_main.runs().setTiming({ 500, 4000 });
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), User);
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QString());
    QVERIFY(m_main->passwordWithheld());

    // The site asks for a login: nothing is typed, nothing posted.
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    KTRY_VERIFY(!m_site.requestsTo(Site::Hr, QStringLiteral("/cLogin.aspx")).isEmpty(), 10000);
    TestSupport::wait(1500);
    QCOMPARE(m_site.logins().size(), 0);
    // The run ends at once, and says why where a tray user looks: the key is only out of
    // reach (no keyring yet).
    KTRY_COMPARE(m_main.program().status().lastOutcome(), RunOutcome::KeyUnavailable, 5000);
    QVERIFY(!m_main->passwordUnreadable());
    QVERIFY(m_main.control<QAction>("ActionStatus")->text().startsWith(QStringLiteral("上次 ")));
    QVERIFY(m_main.control<QAction>("ActionStatus")->text().contains(QStringLiteral(" 口令未取到，")));
    QVERIFY(!storedPassword().isEmpty());

    // A letter typed in the box and erased again, and the box left: that is no change,
    // and the stored password stays as it was.
    const QString sealed = storedPassword();
    QLineEdit *box = m_main.control<QLineEdit>("ePassword");
    QTest::keyClicks(box, QStringLiteral("x"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &leave);
    QCOMPARE(box->text(), QString());
    TestSupport::wait(300);
    QCOMPARE(storedPassword(), sealed);

    // The desktop's bus comes up first, without a keyring: the lookups that meet it find
    // none, and the box stays empty.
    QVERIFY(m_keyring.startBus(keyringOptions()));
    TestSupport::wait(1000);
    QCOMPARE(box->text(), QString());
    QVERIFY(m_main->passwordWithheld());

    // The keyring comes up: the box fills by itself, and the next refresh logs in.
    QVERIFY(m_keyring.startKeyring(keyringOptions()));
    // Room for a keyring that starts slowly on a loaded machine.
    KTRY_COMPARE(m_main.control<QLineEdit>("ePassword")->text(), Password, 15000);
    QVERIFY(!m_main->passwordWithheld());
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    KTRY_COMPARE(m_site.refreshes().size(), 1, 10000);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
    // The stored password survived: the same sealed value, now opened.
    QCOMPARE(storedPassword(), sealed);
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    Application app(argc, argv);
    return TestSupport::runTests<TestKeyWait>(argc, argv);
}

#include "tst_keywait.moc"
