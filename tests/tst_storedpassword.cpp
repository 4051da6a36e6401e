// The stored password's rules, without any window, against the real vault and a real
// keyring that holds no keyring yet, so that making the password's key makes the keyring
// ask for a keyring password (gnome-keyring's own prompt, answered or cancelled here as a
// user would): a key is made only for a typed password and only once typing has paused; a
// cancelled prompt does not come back until the password is edited again; an answered one
// stores the password sealed; then the rules for what was stored before.
//
// This test process has a session bus address of its own.

#include "PasswordVault.h"
#include "PrivateKeyring.h"
#include "StoredPassword.h"
#include "SysPublic.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

namespace {

QString busAddress()
{
    return TestSupport::privateBusAddress(QStringLiteral("bus"));
}

QString storedValue()
{
    finishSettingsWrites();
    return QSettings(settingsFolder() + QStringLiteral("/vlok.ini"), QSettings::IniFormat)
        .value(QStringLiteral("PSW"))
        .toString();
}

} // namespace

class TestStoredPassword : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aCancelledPromptComesBackOnlyAfterTheNextEdit();
    void anAnsweredPromptStoresThePasswordSealed();
    void whatWasStoredBefore_data();
    void whatWasStoredBefore();
    void anEmptiedBoxLeavesAPasswordNotYetOpened();
    void aFailedWriteStaysPendingAndIsTriedAgain();

private:
    PrivateKeyring m_keyring;
    std::unique_ptr<StoredPassword> m_password;
};

void TestStoredPassword::initTestCase()
{
    QVERIFY(m_keyring.start({ busAddress(), QByteArray(), QString() }));
    m_password = std::make_unique<StoredPassword>();
    m_password->setSealDelay(200);
    m_password->setRetryInterval(200);
    QCOMPARE(m_password->load(), QString());
    PasswordVault &vault = PasswordVault::instance();
    KTRY_VERIFY(!vault.isLooking(), 5000);
    QVERIFY(vault.mayMakeKey()); // the keyring answered: it holds no key
    QVERIFY(PrivateKeyring::promptWindows().isEmpty()); // and looking it up asked nothing
}

void TestStoredPassword::cleanupTestCase()
{
    m_password.reset();
    m_keyring.stop();
}

void TestStoredPassword::aCancelledPromptComesBackOnlyAfterTheNextEdit()
{
    QSignalSpy refused(&PasswordVault::instance(), &PasswordVault::refused);
    // Typing asks nothing; the pause after it makes the key, and the keyring asks.
    for (const char *text : { "s", "se", "sec" })
        m_password->edited(QLatin1String(text));
    QVERIFY(PrivateKeyring::promptWindows().isEmpty());
    KTRY_VERIFY(!PrivateKeyring::promptWindows().isEmpty(), 10000);

    PrivateKeyring::answerPrompt({ QStringLiteral("Escape") });
    KTRY_COMPARE(refused.size(), 1, 10000);
    KTRY_VERIFY(PrivateKeyring::promptWindows().isEmpty(), 5000);
    // The quiet retries look the key up, and nothing asks again: not the pause, not
    // leaving the box, not a while later.
    m_password->left();
    TestSupport::wait(2000);
    QVERIFY(PrivateKeyring::promptWindows().isEmpty());
    QCOMPARE(refused.size(), 1);
    QCOMPARE(storedValue(), QString());

    // The next edit may ask again.
    m_password->edited(QStringLiteral("secr"));
    KTRY_VERIFY(!PrivateKeyring::promptWindows().isEmpty(), 10000);
    PrivateKeyring::answerPrompt({ QStringLiteral("Escape") });
    KTRY_COMPARE(refused.size(), 2, 10000);
    KTRY_VERIFY(PrivateKeyring::promptWindows().isEmpty(), 5000);
}

void TestStoredPassword::anAnsweredPromptStoresThePasswordSealed()
{
    QSignalSpy stored(m_password.get(), &StoredPassword::stored);
    m_password->edited(QStringLiteral("secret"));
    m_password->left(); // leaving the box asks at once
    KTRY_VERIFY(!PrivateKeyring::promptWindows().isEmpty(), 10000);
    PrivateKeyring::answerPrompt(
        { QStringLiteral("+kr-pass"), QStringLiteral("Tab"), QStringLiteral("+kr-pass"), QStringLiteral("Return") });
    KTRY_COMPARE(stored.size(), 1, 10000);
    QVERIFY(PasswordVault::instance().isReady());
    const QString value = storedValue();
    QVERIFY(PasswordVault::isSealed(value));
    QCOMPARE(PasswordVault::instance().open(value).value_or(QString()), QStringLiteral("secret"));
}

void TestStoredPassword::whatWasStoredBefore_data()
{
    QTest::addColumn<QString>("stored"); // "@sealed:TEXT" stands for TEXT sealed with the key
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("storedAfter"); // "@sealed:TEXT" as above
    QTest::addColumn<bool>("withheld");
    QTest::addColumn<bool>("unreadable");
    QTest::newRow("nothing") << ""
                             << ""
                             << "" << false << false;
    QTest::newRow("sealed") << "@sealed:pw-1"
                            << "pw-1"
                            << "@sealed:pw-1" << false << false;
    QTest::newRow("clear text of an earlier installation: sealed in place") << "plain-old"
                                                                            << "plain-old"
                                                                            << "@sealed:plain-old" << false << false;
    QTest::newRow("sealed with another key: withheld") << "sealed:v1:" + QString(64, QLatin1Char('A')) << ""
                                                       << "sealed:v1:" + QString(64, QLatin1Char('A')) << true << true;
    QTest::newRow("sealed, not base64: withheld") << "sealed:v1:%%%"
                                                  << ""
                                                  << "sealed:v1:%%%" << true << true;
    // What a later version might write, read after a downgrade: never taken for a clear
    // password, never typed, kept as it is.
    QTest::newRow("sealed by another version: withheld") << "sealed:v2:QUJDRA=="
                                                         << ""
                                                         << "sealed:v2:QUJDRA==" << true << true;
    QTest::newRow("sealed by another version, empty: withheld") << "sealed:"
                                                                << ""
                                                                << "sealed:" << true << true;
}

void TestStoredPassword::whatWasStoredBefore()
{
    QFETCH(QString, stored);
    QFETCH(QString, box);
    QFETCH(QString, storedAfter);
    QFETCH(bool, withheld);
    QFETCH(bool, unreadable);
    PasswordVault &vault = PasswordVault::instance();
    QVERIFY(vault.isReady());
    const auto expand
        = [&](const QString &v) { return v.startsWith(QLatin1String("@sealed:")) ? *vault.seal(v.mid(8)) : v; };
    QVERIFY(SaveSetting(QStringLiteral("PSW"), expand(stored)));
    StoredPassword password;
    QCOMPARE(password.load(), box);
    QCOMPARE(password.withheld(QString()), withheld);
    // With the key at hand, what does not open never will.
    QCOMPARE(password.unreadable(), unreadable);
    const QString after = storedValue();
    if (storedAfter.startsWith(QLatin1String("@sealed:"))) {
        QVERIFY(PasswordVault::isSealed(after));
        QCOMPARE(vault.open(after).value_or(QString()), storedAfter.mid(8));
    } else {
        QCOMPARE(after, storedAfter);
    }
}

void TestStoredPassword::anEmptiedBoxLeavesAPasswordNotYetOpened()
{
    // Stored, and not opened in this run (here: sealed with a key this keyring does not
    // hold, as a password whose key has not come yet): a letter typed and erased again
    // is no change, and the stored value stays.
    const QString shut = QStringLiteral("sealed:v1:") + QString(64, QLatin1Char('A'));
    QVERIFY(SaveSetting(QStringLiteral("PSW"), shut));
    StoredPassword password;
    password.setSealDelay(100);
    QCOMPARE(password.load(), QString());
    QSignalSpy stored(&password, &StoredPassword::stored);
    password.edited(QStringLiteral("x"));
    password.edited(QString());
    password.left();
    TestSupport::wait(300);
    QCOMPARE(stored.size(), 0);
    QCOMPARE(storedValue(), shut);
    QVERIFY(password.withheld(QString()));
    // A password typed for real replaces it.
    password.edited(QStringLiteral("typed"));
    password.left();
    KTRY_COMPARE(stored.size(), 1, 5000);
    QCOMPARE(PasswordVault::instance().open(storedValue()).value_or(QString()), QStringLiteral("typed"));
}

void TestStoredPassword::aFailedWriteStaysPendingAndIsTriedAgain()
{
    // The settings file cannot be written (a folder stands in its place): nothing is
    // reported stored, and the next seal stores what was typed.
    const QString file = settingsFolder() + QStringLiteral("/vlok.ini");
    QVERIFY(QFile::rename(file, file + QStringLiteral(".aside")));
    QVERIFY(QDir().mkdir(file));
    QSignalSpy stored(m_password.get(), &StoredPassword::stored);
    m_password->edited(QStringLiteral("while-unwritable"));
    m_password->left();
    TestSupport::wait(300);
    QCOMPARE(stored.size(), 0);

    QVERIFY(QDir().rmdir(file));
    QVERIFY(QFile::rename(file + QStringLiteral(".aside"), file));
    m_password->left();
    KTRY_COMPARE(stored.size(), 1, 5000);
    QCOMPARE(PasswordVault::instance().open(storedValue()).value_or(QString()), QStringLiteral("while-unwritable"));
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestStoredPassword tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_storedpassword.moc"
