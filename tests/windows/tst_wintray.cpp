// The tray icon and its menu as a Windows program: minimised to the tray and back by a
// double click on the icon, the menu's entries by real clicks (through the system's input
// queue), 更多 opening the same menu. Under Wine the icon's place comes from the task bar's
// own windows: QSystemTrayIcon::geometry() is empty there.

#include "DesktopFixture.h"
#include "RefreshSchedule.h"
#include "SysPublic.h"
#include "TCoolTrayIcon.h"
#include "WinInput.h"
#include "uvlok.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <windows.h>

namespace {
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

QString stored(const char *key)
{
    return DesktopFixture::stored(QString::fromLatin1(key));
}
// Counts the close events a window gets.
class CloseSeen : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++count;
        return false;
    }
};
} // namespace

class TestWinTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopFixture::mayChangeTheRegistry())
            QSKIP(DesktopFixture::NotHere);
        // A menu that rolls or fades in is a window of the effect's until it is done: the
        // clicks are for the menu itself.
        QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
        QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    }
    void init();
    void cleanup();
    void minimisedToTheTrayAndBackByADoubleClick();
    void theMenusEntriesByRealClicks_data();
    void theMenusEntriesByRealClicks();
    void moreOpensTheSameMenu();

private:
    // Minimises the window as its title bar's button does: it goes to the tray.
    bool minimise();
    // Opens the tray icon's menu by a right click on the icon.
    QMenu *openTrayMenu();
    void clickAction(QMenu *menu, QAction *action);

    DesktopFixture m_desk;
};

void TestWinTray::init()
{
    QVERIFY(m_desk.open());
}

void TestWinTray::cleanup()
{
    m_desk.close();
}

bool TestWinTray::minimise()
{
    TFMain &window = m_desk.side().window();
    PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (QTest::qWaitFor([&] { return !window.isVisible() && !WinInput::trayIconPlace().isEmpty(); }, 10000))
        return true;
    qWarning("not in the tray: window %s, icon %s; the task bar holds %s", window.isVisible() ? "shown" : "hidden",
        window.trayIcon().IconVisible() ? "shown" : "not shown", qPrintable(WinInput::shellWindows()));
    return false;
}

QMenu *TestWinTray::openTrayMenu()
{
    auto *menu = m_desk.control<QMenu>("TrayMenu");
    if (!menu)
        return nullptr;
    WinInput::click(WinInput::trayIconPlace().center(), Qt::RightButton);
    if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 10000))
        return nullptr;
    return menu;
}

void TestWinTray::clickAction(QMenu *menu, QAction *action)
{
    // Where the menu draws it, once the menu itself is what is there.
    const auto at = [&] { return menu->mapToGlobal(menu->actionGeometry(action).center()); };
    QVERIFY(QTest::qWaitFor(
        [&] { return !menu->actionGeometry(action).isEmpty() && QApplication::widgetAt(at()) == menu; }, 5000));
    WinInput::click(at(), Qt::LeftButton);
}

void TestWinTray::minimisedToTheTrayAndBackByADoubleClick()
{
    TFMain &window = m_desk.side().window();
    QVERIFY(minimise());
    QVERIFY(window.trayIcon().IconVisible());
    // Wine does not say where the icon is; the task bar's own window does.
    const QRect place = WinInput::trayIconPlace();
    QVERIFY2(!place.isEmpty(), "no tray icon in the task bar");
    WinInput::click(place.center(), Qt::LeftButton, 2);
    QVERIFY(QTest::qWaitFor([&] { return window.isVisible() && !window.isMinimized(); }, 10000));
}

void TestWinTray::theMenusEntriesByRealClicks_data()
{
    QTest::addColumn<QString>("submenu"); // "" for an entry of the menu itself
    QTest::addColumn<QString>("action");

    QTest::newRow("立即刷新") << ""
                              << "ActionRefresh";
    QTest::newRow("暂停一小时") << ""
                                << "ActionPauseHour";
    QTest::newRow("继续刷新") << ""
                              << "ActionResume";
    QTest::newRow("刷新日: 工作日") << "MenuDays"
                                    << "ActionWorkingDays";
    QTest::newRow("随机浮动: 25%") << "MenuVary"
                                   << "ActionVary25";
    QTest::newRow("出错时通知") << ""
                                << "ActionNotify";
    QTest::newRow("登录时启动") << ""
                                << "ActionAutostart";
    QTest::newRow("退出") << ""
                          << "ActionQuit";
}

void TestWinTray::theMenusEntriesByRealClicks()
{
    QFETCH(QString, submenu);
    QFETCH(QString, action);
    RefreshSchedule &schedule = m_desk.side().schedule();
    if (action == QLatin1String("ActionResume"))
        schedule.pauseUntil(QDateTime::currentDateTime().addSecs(3600));
    QVERIFY(minimise());
    QMenu *menu = openTrayMenu();
    QVERIFY2(menu, "the tray menu did not open");
    QMenu *from = menu;
    if (!submenu.isEmpty()) {
        auto *sub = menu->findChild<QMenu *>(submenu);
        QVERIFY(sub);
        clickAction(menu, sub->menuAction());
        QVERIFY(QTest::qWaitFor([&] { return sub->isVisible(); }, 5000));
        from = sub;
    }
    auto *entry = from->findChild<QAction *>(action);
    QVERIFY(entry);
    TFMain &window = m_desk.side().window();
    CloseSeen closes;
    window.installEventFilter(&closes);
    clickAction(from, entry);

    if (action == QLatin1String("ActionRefresh")) {
        QVERIFY(QTest::qWaitFor([&] { return m_desk.refreshes.size() == 1; }, 5000));
        QCOMPARE(m_desk.refreshes.first(), RunTrigger::Manual);
    } else if (action == QLatin1String("ActionPauseHour")) {
        QVERIFY(QTest::qWaitFor([&] { return schedule.pausedUntil().has_value(); }, 5000));
        const qint64 left = QDateTime::currentDateTime().secsTo(*schedule.pausedUntil());
        QVERIFY2(left > 3500 && left <= 3600, qPrintable(QString::number(left)));
        QVERIFY(QTest::qWaitFor([] { return !stored("PausedUntil").isEmpty(); }, 5000));
    } else if (action == QLatin1String("ActionResume")) {
        QVERIFY(QTest::qWaitFor([&] { return !schedule.pausedUntil().has_value(); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return stored("PausedUntil").isEmpty(); }, 5000));
    } else if (action == QLatin1String("ActionWorkingDays")) {
        QVERIFY(QTest::qWaitFor([&] { return schedule.days().toString() == QLatin1String("1-5"); }, 5000));
        QVERIFY(QTest::qWaitFor([] { return stored("Days") == QLatin1String("1-5"); }, 5000));
    } else if (action == QLatin1String("ActionVary25")) {
        QVERIFY(QTest::qWaitFor([&] { return schedule.spread() == 25; }, 5000));
        QVERIFY(QTest::qWaitFor([] { return stored("Vary") == QLatin1String("25"); }, 5000));
    } else if (action == QLatin1String("ActionNotify")) {
        // On by default: the click turns it off, and the store keeps that.
        QVERIFY(QTest::qWaitFor([] { return stored("Notify") == QLatin1String("0"); }, 5000));
        QVERIFY(!entry->isChecked());
    } else if (action == QLatin1String("ActionAutostart")) {
        // The Run key of the test's own hive (the Wine prefix is the run's own).
        QVERIFY(QTest::qWaitFor(
            [] { return QSettings(RunKey, QSettings::NativeFormat).contains(QStringLiteral("KestrovaRefresher")); },
            5000));
        const QString command
            = QSettings(RunKey, QSettings::NativeFormat).value(QStringLiteral("KestrovaRefresher")).toString();
        QVERIFY2(
            command.startsWith(QLatin1Char('"')) && command.contains(QLatin1String(".exe\"")), qPrintable(command));
        QVERIFY(entry->isChecked());
    } else if (action == QLatin1String("ActionQuit")) {
        // The window is closed, from the tray too, as its close button does, which ends the
        // program's event loop (a test runs none: the icon goes with the process).
        QVERIFY(QTest::qWaitFor([&] { return closes.count == 1; }, 5000));
        QVERIFY(!window.isVisible());
    }
    QCOMPARE(closes.count, action == QLatin1String("ActionQuit") ? 1 : 0);
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
}

void TestWinTray::moreOpensTheSameMenu()
{
    TFMain &window = m_desk.side().window();
    auto *more = m_desk.control<QToolButton>("MenuButton");
    QVERIFY(more && more->isEnabled());
    window.activateWindow();
    QMenu *menu = m_desk.control<QMenu>("TrayMenu");
    QCOMPARE(more->menu(), menu);
    // The button runs the menu in a loop of its own: it is looked at, and closed, from there.
    bool seen = false;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (menu->isVisible()) {
            seen = true;
            menu->close();
        }
    });
    look.start(50);
    WinInput::click(more->mapToGlobal(more->rect().center()), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return seen && !menu->isVisible(); }, 5000));
    // The tray's menu is the very same.
    QVERIFY(minimise());
    QCOMPARE(window.trayIcon().trayIcon()->contextMenu(), menu);
}

QTEST_MAIN(TestWinTray)
#include "tst_wintray.moc"
