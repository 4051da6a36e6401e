// The Windows platform files on Windows APIs (here: under Wine): the per-user data
// protection of the password, the per-user settings store and its read-only fall-back to
// an earlier installation's values, the Run key's value, the clock that counts through
// sleep, and what Windows tells every top-level window: sleep and wake, the end of the
// session. A check that Wine cannot carry out says so and is skipped, never passed.

#include "MessageWindow.h"
#include "PasswordVault.h"
#include "RunKeyAutostart.h"
#include "SettingsStore.h"
#include "SingleInstance.h"
#include "SleepWatcher.h"
#include "SysPublic.h"
#include "TerminationWatcher.h"
#include "WallClockWatch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// windows.h first: dpapi.h builds on it.
#include <windows.h>

#include <dpapi.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>

namespace {
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString UserKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\vlok");
const QString MachineKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\vlok");
const QString VirtualStoreKey
    = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\vlok");

// The registry tests write and remove the program's own keys and its Run value. That is
// harmless in Wine's private prefix and on a throw-away CI machine, and not on a desktop
// whose user runs the program: there they are skipped unless asked for.
bool mayChangeTheRegistry()
{
    const bool underWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return underWine || qEnvironmentVariableIntValue("KESTROVA_TEST_OWN_REGISTRY") == 1;
}

const char NotHere[] = "would change this user's settings of the program (set KESTROVA_TEST_OWN_REGISTRY=1 "
                       "on a machine of its own)";

// This thread's windows for the system's messages (the thread has others, such as the
// input method's). The messages go to them alone: a broadcast would reach every program of
// the desktop the tests run on.
QList<HWND> messageWindows()
{
    QList<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, int(std::size(name)));
            if (std::wstring_view(name) == MessageWindow::ClassName)
                reinterpret_cast<QList<HWND> *>(list)->append(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Sealed by the data-protection API with a secret this program does not hold, as a blob of
// another user's or another program's is.
QString sealedElsewhere(const QString &password)
{
    QByteArray clear = password.toUtf8();
    QByteArray secret("another user's secret");
    DATA_BLOB in { DWORD(clear.size()), reinterpret_cast<BYTE *>(clear.data()) };
    DATA_BLOB entropy { DWORD(secret.size()), reinterpret_cast<BYTE *>(secret.data()) };
    DATA_BLOB out {};
    if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return PasswordVault::Mark + QString::fromLatin1(sealed.toBase64());
}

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
    void oneWakePerResume_data();
    void oneWakePerResume();
    void clockMovesAreTold_data();
    void clockMovesAreTold();
    void endOfTheSession();
    void aSecondStartFindsTheFirst();
    void aLockLeftByAKilledProgramIsTakenOver();
};

void TestWindows::cleanup()
{
    if (!mayChangeTheRegistry())
        return;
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
    // Neither is a blob this program's user did not seal.
    const QString foreign = sealedElsewhere(password);
    QVERIFY(!foreign.isEmpty());
    QVERIFY(!PasswordVault::openWith({}, foreign).has_value());
    // A value left in the clear by an earlier installation opens as it is.
    QCOMPARE(PasswordVault::openWith({}, QStringLiteral("plain")).value_or(QString()), QStringLiteral("plain"));
}

void TestWindows::settingsArePerUserWithTheOldValuesReadOnly()
{
    if (!mayChangeTheRegistry())
        QSKIP(NotHere);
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
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "C:/Programs/kr/kestrova-refresher.exe"
                           << "\"C:\\Programs\\kr\\kestrova-refresher.exe\" --minimized";
    QTest::newRow("spaces and Chinese") << "C:/Program Files/刷新器/kestrova-refresher.exe"
                                        << "\"C:\\Program Files\\刷新器\\kestrova-refresher.exe\" --minimized";
}

void TestWindows::runKeyValue()
{
    if (!mayChangeTheRegistry())
        QSKIP(NotHere);
    QFETCH(QString, program);
    QFETCH(QString, value);
    RunKeyAutostart autostart(program);
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(autostart.isEnabled());
    QCOMPARE(QSettings(RunKey, QSettings::NativeFormat).value(QStringLiteral("KestrovaRefresher")).toString(), value);
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!autostart.isEnabled());
    QVERIFY(!QSettings(RunKey, QSettings::NativeFormat).contains(QStringLiteral("KestrovaRefresher")));
}

void TestWindows::oneWakePerResume_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<int>("wakes");
    // Every resume brings PBT_APMRESUMEAUTOMATIC; one by the user's hand brings
    // PBT_APMRESUMESUSPEND after it.
    const QList<int> byTheUser { PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND };
    QTest::newRow("going to sleep") << QList<int> { PBT_APMSUSPEND } << 0;
    QTest::newRow("sleep and a timed wake") << QList<int> { PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC } << 1;
    QTest::newRow("sleep and a wake by the user") << byTheUser << 1;
    QTest::newRow("two sleeps") << byTheUser + byTheUser << 2;
    QTest::newRow("on battery") << QList<int> { PBT_APMPOWERSTATUSCHANGE } << 0;
}

void TestWindows::oneWakePerResume()
{
    QFETCH(QList<int>, events);
    QFETCH(int, wakes);
    std::unique_ptr<SleepWatcher> watcher = SleepWatcher::create();
    QSignalSpy woke(watcher.get(), &SleepWatcher::wokeUp);
    const QList<HWND> windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    // Top-level: Windows sends power broadcasts to top-level windows only, never to a
    // message-only window.
    QCOMPARE(GetAncestor(windows.first(), GA_PARENT), GetDesktopWindow());
    for (const int event : events)
        QCOMPARE(SendMessageW(windows.first(), WM_POWERBROADCAST, WPARAM(event), 0), LRESULT(TRUE));
    QCOMPARE(woke.size(), wakes);
    // Gone, its window goes with it.
    watcher.reset();
    QVERIFY(messageWindows().isEmpty());
    QVERIFY(!IsWindow(windows.first()));
}

void TestWindows::clockMovesAreTold_data()
{
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("wParam");
    QTest::addColumn<int>("told");
    QTest::newRow("the time set") << int(WM_TIMECHANGE) << 0 << 1;
    QTest::newRow("a resume") << int(WM_POWERBROADCAST) << int(PBT_APMRESUMEAUTOMATIC) << 1;
    QTest::newRow("going to sleep") << int(WM_POWERBROADCAST) << int(PBT_APMSUSPEND) << 0;
    QTest::newRow("the settings changed") << int(WM_SETTINGCHANGE) << 0 << 0;
}

void TestWindows::clockMovesAreTold()
{
    QFETCH(int, message);
    QFETCH(int, wParam);
    QFETCH(int, told);
    std::unique_ptr<WallClockWatch> watch = WallClockWatch::create();
    QVERIFY(watch->announcesChanges());
    QSignalSpy changed(watch.get(), &WallClockWatch::changed);
    const QList<HWND> windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    // Top-level: Windows tells top-level windows alone of a time change.
    QCOMPARE(GetAncestor(windows.first(), GA_PARENT), GetDesktopWindow());
    SendMessageW(windows.first(), UINT(message), WPARAM(wParam), 0);
    QCOMPARE(changed.size(), told);
    watch.reset();
    QVERIFY(messageWindows().isEmpty());
}

void TestWindows::endOfTheSession()
{
    TerminationWatcher watcher;
    QSignalSpy ending(&watcher, &TerminationWatcher::terminationRequested);
    const QList<HWND> windows = messageWindows();
    QCOMPARE(windows.size(), 1);
    // Top-level, as the end of the session is told to top-level windows only; hidden, and
    // out of the taskbar.
    QCOMPARE(GetAncestor(windows.first(), GA_PARENT), GetDesktopWindow());
    QVERIFY(!IsWindowVisible(windows.first()));
    QVERIFY(GetWindowLongPtrW(windows.first(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    // Asked, the program never holds the end up.
    QCOMPARE(SendMessageW(windows.first(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), LRESULT(TRUE));
    QCOMPARE(ending.size(), 0);
    // The end called off.
    SendMessageW(windows.first(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    QCOMPARE(ending.size(), 0);
    // The end: said before the message is answered, since Windows may end the process then.
    SendMessageW(windows.first(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    QCOMPARE(ending.size(), 1);
    QCOMPARE(ending.first().first().toInt(), TerminationWatcher::SessionEnd);
}

void TestWindows::aSecondStartFindsTheFirst()
{
    // The first start holds the lock and listens on its pipe; a second one finds the lock
    // taken, asks the first to show itself through the pipe, and is answered.
    QTemporaryDir settings;
    SingleInstance first(settings.path());
    QVERIFY(first.claim());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    std::atomic<int> second { -1 };
    std::unique_ptr<QThread> start(QThread::create([&] {
        SingleInstance later(settings.path());
        second = later.claim() ? 100 : int(later.handOver(8000));
    }));
    start->start();
    QVERIFY(asked.wait(10000));
    QVERIFY(start->wait(10000));
    QCOMPARE(second.load(), int(SingleInstance::HandOver::Shown));
}

void TestWindows::aLockLeftByAKilledProgramIsTakenOver()
{
    // A program that holds the lock is killed: the next start takes the lock over.
    QTemporaryDir settings;
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--claim-and-wait"), settings.path() });
    QVERIFY2(holder.waitForStarted(10000), qPrintable(holder.errorString()));
    QByteArray said;
    while (!said.contains('\n') && holder.waitForReadyRead(10000))
        said += holder.readAllStandardOutput();
    QCOMPARE(said.trimmed(), QByteArray("claimed"));
    {
        SingleInstance meanwhile(settings.path());
        QVERIFY(!meanwhile.claim()); // held while the holder runs
    }
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    SingleInstance next(settings.path());
    QVERIFY(next.claim());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A start of the program reduced to its claim, for the lock a killed program leaves:
    // claims the instance of the folder given, says so, and waits to be killed.
    if (argc == 3 && std::string_view(argv[1]) == "--claim-and-wait") {
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n", instance.claim() ? "claimed" : "taken");
        std::fflush(stdout);
        return app.exec();
    }
    TestWindows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windows.moc"
