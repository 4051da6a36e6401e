// The Windows platform files on Windows APIs (here: under Wine): the per-user data
// protection of the password, the per-user settings store and its read-only fall-back to
// an earlier installation's values, the Run key's value, and the clock that counts
// through sleep. A check that Wine cannot carry out says so and is skipped, never passed.

#include "Clock.h"
#include "PasswordVault.h"
#include "RunKeyAutostart.h"
#include "SettingsStore.h"
#include "SysPublic.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>
#include <QThread>

namespace {
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString UserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\vlok");
const QString MachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\vlok");
const QString VirtualStoreKey
    = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\vlok");
} // namespace

class TestWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void passwordIsSealedPerUser_data();
    void passwordIsSealedPerUser();
    void settingsArePerUserWithTheOldValuesReadOnly();
    void runKeyValue_data();
    void runKeyValue();
    void bootClockGoesOn();
};

void TestWindows::cleanup()
{
    for (const QString &key : { UserKey, MachineKey, VirtualStoreKey })
        QSettings(key, QSettings::NativeFormat).remove(QString());
    QSettings(MachineKey, QSettings::Registry32Format).remove(QString());
}

void TestWindows::passwordIsSealedPerUser_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "pass-word";
    QTest::newRow("chinese and emoji") << "口令🔑";
    QTest::newRow("empty") << "";
}

void TestWindows::passwordIsSealedPerUser()
{
    QFETCH(QString, password);
    const std::optional<QString> sealed = PasswordVault::sealWith({}, password);
    if (!sealed)
        QSKIP("the data-protection API did not seal here (Wine without it)");
    QVERIFY(PasswordVault::isSealed(*sealed));
    if (!password.isEmpty())
        QVERIFY(!sealed->contains(password));
    QCOMPARE(PasswordVault::openWith({}, *sealed).value_or(QStringLiteral("<none>")), password);
    // A blob whose signature (its last bytes) was changed is refused, never opened as
    // something else.
    QString tampered = *sealed;
    const qsizetype at = tampered.size() - 6;
    tampered[at] = tampered.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QVERIFY(!PasswordVault::openWith({}, tampered).has_value());
    // A value left in the clear by an earlier installation opens as it is.
    QCOMPARE(PasswordVault::openWith({}, QStringLiteral("plain")).value_or(QString()), QStringLiteral("plain"));
}

void TestWindows::settingsArePerUserWithTheOldValuesReadOnly()
{
    // An earlier installation left values under the machine's key (32-bit view) and, where
    // Windows redirected its writes, in the user's VirtualStore.
    QSettings(MachineKey, QSettings::Registry32Format).setValue(QStringLiteral("UserName"), QStringLiteral("old-user"));
    QSettings(MachineKey, QSettings::Registry32Format).setValue(QStringLiteral("HRHost"), QStringLiteral("hr.example"));
    QSettings(VirtualStoreKey, QSettings::NativeFormat)
        .setValue(QStringLiteral("UserName"), QStringLiteral("newer-user"));
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QStringLiteral("newer-user"));
    QCOMPARE(readConfigValue(QStringLiteral("HRHost")), QStringLiteral("hr.example"));

    // Writes go to the user's own key; the old values stay as they were.
    QVERIFY(SaveSetting(QStringLiteral("UserName"), QStringLiteral("member01")));
    QVERIFY(SaveSetting(QStringLiteral("PSW"), QStringLiteral("sealed:value")));
    QCOMPARE(QSettings(UserKey, QSettings::NativeFormat).value(QStringLiteral("UserName")).toString(),
        QStringLiteral("member01"));
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QStringLiteral("member01"));
    QCOMPARE(LoadSetting(QStringLiteral("PSW")), QStringLiteral("sealed:value"));
    QCOMPARE(QSettings(MachineKey, QSettings::Registry32Format).value(QStringLiteral("UserName")).toString(),
        QStringLiteral("old-user"));
    QCOMPARE(QSettings(VirtualStoreKey, QSettings::NativeFormat).value(QStringLiteral("UserName")).toString(),
        QStringLiteral("newer-user"));
    // An emptied value is the user's choice, not a reason to read the old one.
    QVERIFY(SaveSetting(QStringLiteral("UserName"), QString()));
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QString());
}

void TestWindows::runKeyValue_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "C:/Programs/kr/kestrova-refresher.exe" << QStringList {}
                           << "\"C:\\Programs\\kr\\kestrova-refresher.exe\" --minimized";
    QTest::newRow("spaces and Chinese, with the row")
        << "C:/Program Files/刷新器/kestrova-refresher.exe"
        << QStringList { "--interval", "5", "--from", "08:30:00", "--to", "17:30:00", "--hidden" }
        << "\"C:\\Program Files\\刷新器\\kestrova-refresher.exe\" --minimized --interval 5 --from 08:30:00 --to "
           "17:30:00 --hidden";
}

void TestWindows::runKeyValue()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, value);
    RunKeyAutostart autostart(program);
    autostart.setArguments(arguments);
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    QCOMPARE(QSettings(RunKey, QSettings::NativeFormat).value(QStringLiteral("KestrovaRefresher")).toString(), value);
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!autostart.isEnabled());
    QVERIFY(!QSettings(RunKey, QSettings::NativeFormat).contains(QStringLiteral("KestrovaRefresher")));
}

void TestWindows::bootClockGoesOn()
{
    const qint64 before = Clock::sinceBootMs();
    QThread::msleep(120);
    const qint64 passed = Clock::sinceBootMs() - before;
    QVERIFY2(passed >= 100 && passed < 5000, qPrintable(QString::number(passed)));
}

QTEST_GUILESS_MAIN(TestWindows)
#include "tst_windows.moc"
