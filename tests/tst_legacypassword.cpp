// A password that an earlier installation stored in the clear, met at a start: sealed in
// place at once, with a key made for it where the keyring holds none yet (the keyring then
// asks for its own new password, answered here as a user would), so that the settings file
// holds it in the clear no longer than the start takes.
//
// This test process has a session bus address of its own.
#include "PasswordVault.h"
#include "PrivateKeyring.h"
#include "StoredPassword.h"
#include "SysPublic.h"
#include "TestSupport.h"

#include <QSettings>
#include <QSignalSpy>

namespace {
QString busAddress()
{
    return TestSupport::privateBusAddress(QStringLiteral("bus"));
}
} // namespace

class TestLegacyPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aClearPasswordIsSealedAtStartWithAKeyMadeForIt();

private:
    PrivateKeyring m_keyring;
};

void TestLegacyPassword::initTestCase()
{
    // A keyring with no keyring in it at all: no key for the password yet.
    QVERIFY(m_keyring.start({ busAddress(), QByteArray(), QString() }));
}

void TestLegacyPassword::cleanupTestCase()
{
    m_keyring.stop();
}

void TestLegacyPassword::aClearPasswordIsSealedAtStartWithAKeyMadeForIt()
{
    QVERIFY(SaveSetting(QStringLiteral("PSW"), QStringLiteral("plain-old")));
    const auto stored = [] {
        finishSettingsWrites();
        return QSettings(settingsFolder() + QStringLiteral("/vlok.ini"), QSettings::IniFormat)
            .value(QStringLiteral("PSW"))
            .toString();
    };
    StoredPassword password;
    password.setRetryInterval(200);
    QSignalSpy sealed(&password, &StoredPassword::stored);
    // The box gets it at once; nothing is typed, and still a key is made for it.
    QCOMPARE(password.load(), QStringLiteral("plain-old"));
    KTRY_VERIFY(!PrivateKeyring::promptWindows().isEmpty(), 10000);
    // Answered as a user would; keys that reach the prompt before it takes them (a loaded
    // machine) are typed again, each field emptied first, for as long as it still asks.
    for (int tries = 0; tries < 5 && sealed.isEmpty() && !PrivateKeyring::promptWindows().isEmpty(); ++tries) {
        PrivateKeyring::answerPrompt({ QStringLiteral("ctrl+a"), QStringLiteral("+kr-pass"), QStringLiteral("Tab"),
            QStringLiteral("ctrl+a"), QStringLiteral("+kr-pass"), QStringLiteral("Return") });
        TestSupport::waitUntil([&] { return !sealed.isEmpty() || PrivateKeyring::promptWindows().isEmpty(); }, 5000);
    }
    KTRY_COMPARE(sealed.size(), 1, 10000);
    const QString value = stored();
    QVERIFY(PasswordVault::isSealed(value));
    QCOMPARE(PasswordVault::instance().open(value).value_or(QString()), QStringLiteral("plain-old"));
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestLegacyPassword tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_legacypassword.moc"
