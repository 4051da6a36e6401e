// The user name and password outlive a run; the password only ever sealed, against the
// real Secret Service of the test session.

#include "MainWindowFixture.h"
#include "PasswordVault.h"
#include "ProgramSettings.h"
#include "ScheduleSettings.h"
#include "Settings.h"
#include "SiteConfig.h"
#include "StandInSite.h"
#include "SysPublic.h"
#include "TTimer.h"
#include "TestSupport.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <QWebEngineProfile>
#include <sys/stat.h>

#include <memory>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartCreatesNothing();
    void theSampleFileHoldsWhatAFirstStartReads();
    void theWindowAndTheScheduleStartFromWhatWasSet();
    void passwordIsSealedWhenTypingPausesOrTheBoxIsLeft();
    void hostilePasswordsSurviveARestart_data();
    void hostilePasswordsSurviveARestart();
    void userNameIsStoredOnLeavingTheBox();
    void theRowKeptIsTheOneTypedWhateverTheOrder_data();
    void theRowKeptIsTheOneTypedWhateverTheOrder();
    void clearTextFromEarlierInstallations();
    void unreadableValues_data();
    void unreadableValues();
    void whatCannotBeReadIsSaid_data();
    void whatCannotBeReadIsSaid();
    void aLargeFileIsReadOncePerStart();
    void whatLiesInPlaceOfTheFileIsSetAside_data();
    void whatLiesInPlaceOfTheFileIsSetAside();
    void storeThatCannotBeWritten();
    void filesAreTheUsersAlone();
    void aBrokenFileIsSaidOnceAndTheBoxesKeepTheirValues();

private:
    void startMain(const Refresher::Timing &timing = {});
    void stopMain();
    QString iniPath() const { return m_dir->path() + QStringLiteral("/vlok/vlok.ini"); }
    QString iniText() const;
    QString storedValue(const QString &key) const;
    void writeRaw(const QString &text);

    std::unique_ptr<QTemporaryDir> m_dir;
    MainWindowFixture m_main;
    SiteConfig m_sites;
};

void TestSettings::initTestCase()
{
    // Nothing is loaded from the network here; the pane points at a closed port.
    m_sites = { QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9"), QStringLiteral("127.0.0.1:9") };
    // The test keyring starts empty: a key is made for the first password typed.
    PasswordVault &vault = PasswordVault::instance();
    vault.start();
    KTRY_VERIFY(!vault.isLooking(), 5000);
    if (vault.mayMakeKey())
        vault.makeKey();
    KTRY_VERIFY(vault.isReady(), 5000);
}

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
    settingsStoreMoved();
}

void TestSettings::cleanup()
{
    stopMain();
    const QString folder = m_dir->path() + QStringLiteral("/vlok");
    if (QDir(folder).exists())
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), folder });
    m_dir.reset();
}

void TestSettings::startMain(const Refresher::Timing &timing)
{
    m_main.restart(); // on the settings file as the test left it
    QVERIFY(m_main.open(m_sites, timing));
    m_main->activateWindow();
    KTRY_VERIFY(m_main->isActiveWindow(), 3000);
}

void TestSettings::stopMain()
{
    m_main.close();
}

QString TestSettings::iniText() const
{
    finishSettingsWrites();
    QFile f(iniPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString TestSettings::storedValue(const QString &key) const
{
    finishSettingsWrites();
    return QSettings(iniPath(), QSettings::IniFormat).value(key).toString();
}

void TestSettings::writeRaw(const QString &text)
{
    QDir().mkpath(m_dir->path() + QStringLiteral("/vlok"));
    QFile f(iniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

void TestSettings::firstStartCreatesNothing()
{
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QString());
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QString());
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!QDir(m_dir->path() + QStringLiteral("/vlok")).exists());

    m_main.control<QLineEdit>("eUser")->setFocus();
    QTest::keyClicks(m_main.control<QLineEdit>("eUser"), QStringLiteral("member01"));
    QVERIFY(!QFile::exists(iniPath())); // typing alone stores nothing
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QCOMPARE(storedValue(QStringLiteral("UserName")), QStringLiteral("member01"));
}

void TestSettings::theSampleFileHoldsWhatAFirstStartReads()
{
    // The sample the package installs names every key with the value a missing one reads as;
    // put in place of the settings file, the program starts as on a first start.
    QSettings sample(QStringLiteral(KESTROVA_SAMPLE_SETTINGS), QSettings::IniFormat);
    QCOMPARE(sample.status(), QSettings::NoError);
    QHash<QString, QString> expected;
    for (const Settings::Key *key : Settings::All)
        expected.insert(key->key(), key->fallback());
    for (const auto &[key, text] : ScheduleSettings::defaults().stored())
        expected.insert(key->key(), text);
    for (const Settings::Key *key : Settings::All) {
        QVERIFY2(sample.contains(key->key()), key->name);
        QCOMPARE(sample.value(key->key()).toString(), expected.value(key->key()));
    }
    QCOMPARE(sample.allKeys().size(), int(std::size(Settings::All)));
    QVERIFY(QDir().mkpath(QFileInfo(iniPath()).path()));
    QVERIFY(QFile::copy(QStringLiteral(KESTROVA_SAMPLE_SETTINGS), iniPath()));
    const QString before = iniText();
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eTime")->text(), QStringLiteral("10"));
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker1")->time(), QTime(8, 30));
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker2")->time(), QTime(17, 30));
    QVERIFY(m_main.program().schedule().days().isEveryDay());
    QCOMPARE(m_main.program().schedule().spread(), 0);
    QVERIFY(!m_main.program().schedule().pausedUntil());
    stopMain();
    QCOMPARE(iniText(), before); // nothing to write: it is what the program starts from
}

void TestSettings::theWindowAndTheScheduleStartFromWhatWasSet()
{
    // The row is made from the stored schedule, once: the timer runs on the stored interval
    // and the status speaks of it before anything else happens; nothing is written back.
    writeRaw(QStringLiteral("[General]\nInterval=25\nFrom=07:15:00\nTo=19:00:00\nHidden=1\nDays=1-5\nVary=10\n"));
    settingsStoreMoved();
    const QString before = iniText();
    m_main.restart();
    QVERIFY(m_main.open(m_sites));
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 25 * 60000);
    QCOMPARE(m_main.control<QLineEdit>("eTime")->text(), QStringLiteral("25"));
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker1")->time(), QTime(7, 15));
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker2")->time(), QTime(19, 0));
    QVERIFY(m_main.control<QCheckBox>("CheckBox1")->isChecked());
    QCOMPARE(m_main.program().schedule().days(), RefreshDays::workingDays());
    QCOMPARE(m_main.program().schedule().spread(), 10);
    m_main.program().start({}, false);
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 25 * 60000);
    stopMain();
    QCOMPARE(iniText(), before);
}

void TestSettings::passwordIsSealedWhenTypingPausesOrTheBoxIsLeft()
{
    Refresher::Timing timing;
    timing.sealDelayMs = 300;
    startMain(timing);
    m_main.control<QLineEdit>("ePassword")->setFocus();
    const QString password = QStringLiteral("pa55w");
    const auto opened = [this] {
        const QString stored = storedValue(QStringLiteral("PSW"));
        return PasswordVault::isSealed(stored) ? PasswordVault::instance().open(stored).value_or(QString()) : stored;
    };
    // Keystrokes store nothing while typing goes on; the whole password, sealed, once it pauses.
    QTest::keyClicks(m_main.control<QLineEdit>("ePassword"), password);
    QCOMPARE(storedValue(QStringLiteral("PSW")), QString());
    KTRY_COMPARE(opened(), password, 3000);
    const QString first = storedValue(QStringLiteral("PSW"));
    QVERIFY(!iniText().contains(password));

    // Leaving the box stores at once, with a fresh nonce.
    QTest::keyClick(m_main.control<QLineEdit>("ePassword"), Qt::Key_Backspace);
    m_main.control<QLineEdit>("eUser")->setFocus();
    QCOMPARE(opened(), QStringLiteral("pa55"));
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClick(m_main.control<QLineEdit>("ePassword"), 'w');
    m_main.control<QLineEdit>("eUser")->setFocus();
    QCOMPARE(opened(), password);
    QVERIFY(storedValue(QStringLiteral("PSW")) != first);
}

void TestSettings::hostilePasswordsSurviveARestart_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("chinese") << QStringLiteral("密码口令");
    QTest::newRow("quotes") << QStringLiteral("a'b\"c");
    QTest::newRow("ini syntax") << QStringLiteral("k=v;[section]#x");
    QTest::newRow("newline") << QStringLiteral("first\nsecond");
    QTest::newRow("mark itself") << QStringLiteral("sealed:v1:abc");
}

void TestSettings::hostilePasswordsSurviveARestart()
{
    QFETCH(QString, password);
    startMain();
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("张三"));
    m_main.control<QLineEdit>("ePassword")->setFocus(); // leaves eUser
    m_main.control<QLineEdit>("ePassword")->setText(password);
    stopMain();

    const QString text = iniText();
    QVERIFY(!text.isEmpty());
    for (const QString &part :
        password.split(QRegularExpression(QStringLiteral("[\\n;=\\[\\]#'\"]")), Qt::SkipEmptyParts)) {
        if (part.size() >= 2)
            QVERIFY2(!text.contains(part) || part == QLatin1String("sealed:v1:"), qPrintable(text));
    }
    QVERIFY(!text.contains(QString::fromLatin1(password.toUtf8().toPercentEncoding())));

    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("张三"));
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), password);
    // Loading wrote nothing back.
    QCOMPARE(iniText(), text);
}

void TestSettings::userNameIsStoredOnLeavingTheBox()
{
    writeRaw(QStringLiteral("[General]\nUserName=old\n"));
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("old"));
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("new"));
    stopMain(); // closed without leaving the box
    QCOMPARE(storedValue(QStringLiteral("UserName")), QStringLiteral("old"));

    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("old"));
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("newer"));
    QTest::keyClick(m_main.control<QLineEdit>("eUser"), Qt::Key_Tab);
    QCOMPARE(storedValue(QStringLiteral("UserName")), QStringLiteral("newer"));
}

void TestSettings::theRowKeptIsTheOneTypedWhateverTheOrder_data()
{
    QTest::addColumn<bool>("rowFirst");
    QTest::addColumn<bool>("closedAtOnce"); // the program ends before its event loop runs again
    QTest::newRow("the interval taken, then the row told") << false << false;
    QTest::newRow("the row told, then the interval taken") << true << false;
    QTest::newRow("the row told first, the program ended at once") << true << true;
}

void TestSettings::theRowKeptIsTheOneTypedWhateverTheOrder()
{
    // A new interval reaches the schedule and the row's store by two signals: whichever
    // comes first, the file holds what the user typed.
    QFETCH(bool, rowFirst);
    QFETCH(bool, closedAtOnce);
    startMain();
    TFMain &window = *m_main.get();
    auto *box = m_main.control<QLineEdit>("eTime");
    {
        const QSignalBlocker quiet(box);
        box->setText(QStringLiteral("17"));
    }
    if (rowFirst)
        Q_EMIT window.rowChanged();
    Q_EMIT window.intervalChanged(17 * 60000);
    if (!rowFirst)
        Q_EMIT window.rowChanged();
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 17 * 60000);
    // The store says which key it took.
    QSignalSpy changes(&ProgramSettings::instance(), &ProgramSettings::changed);
    if (closedAtOnce)
        stopMain();
    else
        KTRY_COMPARE(storedValue(QStringLiteral("Interval")), QStringLiteral("17"), 3000);
    QCOMPARE(storedValue(QStringLiteral("Interval")), QStringLiteral("17"));
    QVERIFY(changes.contains(QVariantList { QStringLiteral("Interval") }));
}

void TestSettings::clearTextFromEarlierInstallations()
{
    writeRaw(QStringLiteral("[General]\nUserName=member01\nPSW=plain-old\n"));
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QStringLiteral("plain-old"));
    // Sealed in place at start, the key being at hand.
    QVERIFY(PasswordVault::isSealed(storedValue(QStringLiteral("PSW"))));
    QVERIFY(!iniText().contains(QLatin1String("plain-old")));
    QCOMPARE(PasswordVault::instance().open(storedValue(QStringLiteral("PSW"))).value_or(QString()),
        QStringLiteral("plain-old"));
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClick(m_main.control<QLineEdit>("ePassword"), Qt::Key_End);
    QTest::keyClick(m_main.control<QLineEdit>("ePassword"), '!');
    m_main.control<QLineEdit>("eUser")->setFocus();
    const QString stored = storedValue(QStringLiteral("PSW"));
    QVERIFY(PasswordVault::isSealed(stored));
    QVERIFY(!iniText().contains(QLatin1String("plain-old")));
    QCOMPARE(
        PasswordVault::instance().open(stored).value_or(QStringLiteral("<unopened>")), QStringLiteral("plain-old!"));
}

void TestSettings::unreadableValues_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("user name read as a list: its text, and the password") << "UserName=alice, bob\nPSW=plain"
                                                                          << "alice, bob"
                                                                          << "plain";
    QTest::newRow("user name not a string: the password still")
        << "UserName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\nPSW=plain"
        << ""
        << "plain";
    QTest::newRow("password not a string: user name only")
        << "UserName=member01\nPSW=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"
        << "member01"
        << "";
    QTest::newRow("tampered sealed password")
        << "UserName=member01\nPSW=sealed:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
        << "member01"
        << "";
    QTest::newRow("sealed with another key") << "UserName=member01\nPSW=sealed:v1:%1"
                                             << "member01"
                                             << "";
    QTest::newRow("sealed but cut short") << "UserName=member01\nPSW=sealed:v1:AAAA"
                                          << "member01"
                                          << "";
}

void TestSettings::unreadableValues()
{
    QFETCH(QString, ini);
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (ini.contains(QLatin1String("%1"))) {
        // A well-formed box: 24 bytes nonce, 16 bytes tag, 6 bytes text, not from our key.
        QByteArray box(24 + 16 + 6, '\x5a');
        ini = ini.arg(QString::fromLatin1(box.toBase64()));
    }
    writeRaw(QStringLiteral("[General]\n") + ini + QLatin1Char('\n'));
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), user);
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), password);
    QVERIFY(m_main->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestSettings::whatCannotBeReadIsSaid_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("said"); // a pattern of the one warning at start
    QTest::addColumn<QString>("user"); // the user name box afterwards
    const QString taken = QStringLiteral("the setting %1 cannot be read; %2 is taken instead");
    QTest::newRow("a negative interval") << "Interval=-5" << taken.arg("Interval=-5", "10") << "";
    QTest::newRow("an interval of letters") << "Interval=abc" << taken.arg("Interval=abc", "10") << "";
    QTest::newRow("a fraction") << "Interval=1.5" << taken.arg("Interval=1\\.5", "10") << "";
    QTest::newRow("past any number") << "Interval=99999999999999999999"
                                     << taken.arg("Interval=99999999999999999999", "10") << "";
    QTest::newRow("a control character inside a number") << "Interval=1\\t5" << taken.arg("Interval=1\\?5", "10") << "";
    QTest::newRow("no time of day") << "From=25:61" << taken.arg("From=25:61", "08:30:00") << "";
    // (Unquoted, the commas make a list, read back with blanks.)
    QTest::newRow("no days") << "Days=0,8,9-1" << taken.arg("Days=0, 8, 9-1", "1-7") << "";
    QTest::newRow("a negative spread") << "Vary=-300" << taken.arg("Vary=-300", "0") << "";
    QTest::newRow("no moment") << "PausedUntil=9999-99-99T99:99"
                               << "the setting PausedUntil=9999-99-99T99:99 cannot be read; refreshing is not paused"
                               << "";
    QTest::newRow("no notices flag") << "Notify=maybe"
                                     << "the setting Notify=maybe cannot be read; 1 \\(on\\) is taken instead"
                                     << "";
    QTest::newRow("a NUL inside the user name")
        << "UserName=mem\\0ber"
        << "the setting UserName holds a control character and cannot be read; the box stays empty"
        << "";
    QTest::newRow("a host with a path") << "HRHost=hr.kestrova.com/x"
                                        << "the setting HRHost=hr.kestrova.com/x is not a site address.*"
                                        << "";
}

void TestSettings::whatCannotBeReadIsSaid()
{
    QFETCH(QString, ini);
    QFETCH(QString, said);
    QFETCH(QString, user);
    writeRaw(QStringLiteral("[General]\n") + ini + QLatin1Char('\n'));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + said + QLatin1Char('$')));
    // The hosts are read where the program starts (the tests hand theirs to the window).
    if (ini.startsWith(QLatin1String("HRHost"))) {
        settingsStoreMoved();
        SiteConfig::load();
    }
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), user);
    // The default is what runs.
    if (ini.startsWith(QLatin1String("Interval")))
        QCOMPARE(m_main.control<QLineEdit>("eTime")->text(), QStringLiteral("10"));
}

void TestSettings::aLargeFileIsReadOncePerStart()
{
    // A settings file with many keys of the user's own: values are saved and read without
    // reading the file again each time, and the user's keys stay.
    QString text = QStringLiteral("[General]\nUserName=before\n");
    // Fewer under AddressSanitizer, whose bookkeeping of every allocation is slow.
#ifdef __SANITIZE_ADDRESS__
    constexpr int Keys = 20000;
#else
    constexpr int Keys = 200000;
#endif
    for (int i = 0; i < Keys; ++i)
        text += QStringLiteral("own%1=value of the user's own number %1\n").arg(i);
    writeRaw(text);
    settingsStoreMoved();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("own5")).toString(),
        QStringLiteral("value of the user's own number 5"));
    const qint64 oneRead = clock.restart();
    constexpr int Rounds = 10;
    qint64 loading = 0;
    for (int i = 0; i < Rounds; ++i) {
        clock.restart();
        QCOMPARE(LoadSetting(QStringLiteral("UserName")), i == 0 ? QStringLiteral("before") : QString::number(i - 1));
        if (i > 0)
            loading += clock.elapsed();
        QVERIFY(SaveSetting(QStringLiteral("UserName"), QString::number(i)));
    }
    // Once read, the file is not read again for each value, nor after each save of its own
    // (that took a whole read per call).
    QVERIFY2(loading < oneRead,
        qPrintable(QStringLiteral("%1 ms for %2 loads, a read %3 ms").arg(loading).arg(Rounds - 1).arg(oneRead)));
    finishSettingsWrites();
    QCOMPARE(storedValue(QStringLiteral("UserName")), QString::number(Rounds - 1));

    // A save never waits for the file: while a write is held up (here by its lock, taken as
    // a slow write of its own would hold it), the value is taken and read back at once,
    // and a later one joins it; both reach the file once the write can go on.
    const QString before = iniText();
    QLockFile held(iniPath() + QStringLiteral(".lock"));
    QVERIFY(held.lock());
    QVERIFY(SaveSetting(QStringLiteral("UserName"), QStringLiteral("while held")));
    QVERIFY(SaveSetting(QStringLiteral("Interval"), QStringLiteral("7")));
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QStringLiteral("while held"));
    QCOMPARE(LoadSetting(QStringLiteral("Interval")), QStringLiteral("7"));
    QFile raw(iniPath());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(raw.readAll()), before);
    held.unlock();
    QSettings after(iniPath(), QSettings::IniFormat);
    QCOMPARE(storedValue(QStringLiteral("UserName")), QStringLiteral("while held"));
    QCOMPARE(storedValue(QStringLiteral("Interval")), QStringLiteral("7"));
    QCOMPARE(after.value(QStringLiteral("own%1").arg(Keys - 1)).toString(),
        QStringLiteral("value of the user's own number %1").arg(Keys - 1));
}

void TestSettings::whatLiesInPlaceOfTheFileIsSetAside_data()
{
    QTest::addColumn<QString>("lying");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("1 GB of zeros") << "zeros";
}

void TestSettings::whatLiesInPlaceOfTheFileIsSetAside()
{
    // The program's own settings file (in its real place): a FIFO there would block the
    // start for good, a device or a gigabyte would never end; it is set aside, and the
    // program starts with nothing stored.
    QFETCH(QString, lying);
    const QString real = settingsFolder() + QStringLiteral("/vlok.ini");
    QVERIFY(QDir().mkpath(settingsFolder()));
    QFile::remove(real);
    for (const QString &old :
        QDir(settingsFolder()).entryList({ QStringLiteral("vlok.ini.set-aside-*") }, QDir::Files | QDir::System))
        QFile::remove(settingsFolder() + QLatin1Char('/') + old);
    if (lying == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(real).constData(), 0600), 0);
    } else if (lying == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), real));
    } else {
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(1) << 30)); // sparse
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QFileInfo(settingsFolder()).path());
    settingsStoreMoved();
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QString());
    QVERIFY(!QFileInfo(real).exists() || QFileInfo(real).isFile());
    QCOMPARE(
        QDir(settingsFolder()).entryList({ QStringLiteral("vlok.ini.set-aside-*") }, QDir::Files | QDir::System).size(),
        1);
    QVERIFY(SaveSetting(QStringLiteral("UserName"), QStringLiteral("member01")));
    QCOMPARE(LoadSetting(QStringLiteral("UserName")), QStringLiteral("member01"));
    QFile::remove(real);
}

void TestSettings::storeThatCannotBeWritten()
{
    // A store whose folder cannot even be made: a regular file stands in the way.
    QFile blocker(m_dir->path() + QStringLiteral("/blocked"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName());
    settingsStoreMoved();
    QSignalSpy changes(&ProgramSettings::instance(), &ProgramSettings::changed);
    QVERIFY(!SaveSetting(QStringLiteral("UserName"), QStringLiteral("x")));
    QCOMPARE(changes.size(), 0); // nothing was taken, nothing changed
    startMain();
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClicks(m_main.control<QLineEdit>("ePassword"), QStringLiteral("secret"));
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QStringLiteral("secret")); // editing works as usual
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    stopMain();

    // A store that can be read but not written: the next start shows what it held before.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
    settingsStoreMoved();
    writeRaw(QStringLiteral("[General]\nUserName=before\nPSW=old-password\n"));
    const QString folder = m_dir->path() + QStringLiteral("/vlok");
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), folder }) != 0)
        QSKIP("this file system cannot make a folder read-only for root");
    startMain();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("before"));
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("after"));
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClicks(m_main.control<QLineEdit>("ePassword"), QStringLiteral("xyz"));
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QStringLiteral("old-passwordxyz"));
    QVERIFY(!SaveSetting(QStringLiteral("UserName"), QStringLiteral("x")));
    stopMain();
    // What the next start reads is what the file held before.
    QCOMPARE(iniText(), QStringLiteral("[General]\nUserName=before\nPSW=old-password\n"));
}

void TestSettings::filesAreTheUsersAlone()
{
    // Owner, group and others (Qt's "user" bits only echo the owner's here).
    const auto mode = [](const QString &path) {
        finishSettingsWrites();
        return int(QFileInfo(path).permissions() & 0x7077);
    };
    const int fileMode = int(QFile::ReadOwner | QFile::WriteOwner); // 0600
    const int folderMode = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); // 0700
    QVERIFY(SaveSetting(QStringLiteral("UserName"), QStringLiteral("member01")));
    QCOMPARE(mode(iniPath()), fileMode);
    QCOMPARE(mode(QFileInfo(iniPath()).absolutePath()), folderMode);
    // A file an earlier installation left open to others is closed at start, before any
    // write; and each write replaces the file: its mode is set again.
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(QFileInfo(iniPath()).absolutePath(), QFile::Permissions(0x7755));
    startMain();
    QCOMPARE(mode(iniPath()), fileMode);
    QCOMPARE(mode(QFileInfo(iniPath()).absolutePath()), folderMode);
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClick(m_main.control<QLineEdit>("ePassword"), 'x');
    m_main.control<QLineEdit>("eUser")->setFocus();
    QVERIFY(PasswordVault::isSealed(storedValue(QStringLiteral("PSW"))));
    QCOMPARE(mode(iniPath()), fileMode);

    // The web data, cookies included.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(data.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    QCOMPARE(mode(data), folderMode);
    QCOMPARE(mode(m_main.runs().profile()->persistentStoragePath()), folderMode);
}

void TestSettings::aBrokenFileIsSaidOnceAndTheBoxesKeepTheirValues()
{
    // A hand edit lost a bracket: the file cannot be read back as settings.
    writeRaw(QStringLiteral("[General\nUserName=before\n"));
    const QString before = iniText();
    startMain();
    // Said once, as a warning (no opting in needed), and nothing shown.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings are not saved: .*vlok.ini")));
    m_main.control<QLineEdit>("eUser")->setFocus();
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setFocus();
    QTest::keyClicks(m_main.control<QLineEdit>("ePassword"), QStringLiteral("secret"));
    m_main.control<QLineEdit>("eUser")->setFocus();
    QCOMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("member01"));
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->text(), QStringLiteral("secret"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(iniText(), before); // the file as it was: nothing half-written
}

KESTROVA_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
