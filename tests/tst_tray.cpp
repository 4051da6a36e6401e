// The tray, with real X events: minimising through the window manager sends the window
// to the tray, a double click on the icon brings it back, and the icon survives a restart
// of the tray host.

#include "Clock.h"
#include "MainWindowFixture.h"
#include "RefreshSchedule.h"
#include "StandInSite.h"
#include "SysPublic.h"
#include "TCoolTrayIcon.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "XdgAutostart.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QWebEnginePage>

#include <memory>

#include <csignal>

using Site = StandInSite;

class TestTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void minimiseToTrayAndBack();
    void doubleClickWhileShownChangesNothing();
    void iconComesBackWhenTheTrayHostRestarts();
    void trayMenu();
    void scheduleFromTheTrayMenu();
    void cleanupTestCase();

private:
    bool inClientList() const;
    void doubleClickIcon();
    QImage trayPixels() const;
    int paneLoads() const { return int(m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).size()); }

    Site m_site;
    MainWindowFixture m_main;
};

void TestTray::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    KTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
    QVERIFY(m_main.open(m_site.config()));
    KTRY_VERIFY(inClientList(), 3000);
    KTRY_COMPARE(paneLoads(), 1, 5000);
}

void TestTray::cleanupTestCase()
{
    m_main.close();
}

bool TestTray::inClientList() const
{
    const QString list = TestSupport::runTool(
        QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") });
    const QString id = QStringLiteral("0x%1").arg(m_main->winId(), 0, 16);
    return list.contains(id + QLatin1Char(',')) || list.trimmed().endsWith(id);
}

void TestTray::doubleClickIcon()
{
    // The tray host lays a new icon out a moment after embedding it.
    QRect icon;
    QVERIFY(TestSupport::waitUntil(
        [&] {
            const QRect now = m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->geometry();
            const bool settled = now.isValid() && now == icon;
            icon = now;
            TestSupport::wait(150);
            return settled;
        },
        5000));
    const QPoint c = icon.center();
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y()), QStringLiteral("click"),
            QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
            QStringLiteral("1") });
}

QImage TestTray::trayPixels() const
{
    const QRect r = m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->geometry();
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

void TestTray::minimiseToTrayAndBack()
{
    QVERIFY(!m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->IconVisible()); // no icon before the first minimise
    const int loadsBefore = paneLoads();

    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), QString::number(m_main->winId()) });
    KTRY_VERIFY(!m_main->isVisible(), 5000);
    KTRY_VERIFY(!inClientList(), 3000); // no taskbar entry
    QVERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->IconVisible());
    KTRY_VERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->geometry().isValid(), 5000);
    // The icon is the program's picture: at every size, and on the screen, in the tray.
    const QString iconProblem
        = TestSupport::iconProblem(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->icon());
    QVERIFY2(iconProblem.isEmpty(), qPrintable(iconProblem));
    KTRY_VERIFY(TestSupport::showsAPicture(trayPixels()), 5000);
    // Nobody sees the pane in the tray: its page is freed, and its renderer goes.
    KTRY_VERIFY(m_main.control<TWebBrowser>("WebBrowser1")->page()->lifecycleState()
            == QWebEnginePage::LifecycleState::Discarded,
        5000);
    KTRY_COMPARE(m_main.control<TWebBrowser>("WebBrowser1")->page()->renderProcessPid(), qint64(0), 5000);

    doubleClickIcon();
    KTRY_VERIFY(m_main->isVisible() && !m_main->isMinimized(), 5000);
    KTRY_VERIFY(inClientList(), 3000);
    KTRY_VERIFY(m_main->isActiveWindow(), 3000);
    // The icon stays, and coming back from the tray shows the pane again.
    QVERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->IconVisible());
    QVERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->isVisible());
    KTRY_COMPARE(paneLoads(), loadsBefore + 1, 5000);
    QCOMPARE(
        m_main.control<TWebBrowser>("WebBrowser1")->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);
    KTRY_VERIFY(m_main.control<TWebBrowser>("WebBrowser1")->page()->renderProcessPid() > 0, 5000);
    KTRY_COMPARE(TestSupport::evaluate(m_main.control<TWebBrowser>("WebBrowser1"),
                     QStringLiteral("document.body && document.body.textContent"))
                     .toString(),
        QStringLiteral("info"), 5000);
}

void TestTray::doubleClickWhileShownChangesNothing()
{
    QVERIFY(m_main->isVisible());
    const QRect frame = m_main->frameGeometry();
    const int loads = paneLoads();
    doubleClickIcon();
    TestSupport::wait(800);
    QVERIFY(m_main->isVisible());
    QVERIFY(!m_main->isMinimized());
    QCOMPARE(m_main->frameGeometry(), frame);
    QCOMPARE(paneLoads(), loads);
}

void TestTray::iconComesBackWhenTheTrayHostRestarts()
{
    // The test desktop's own tray host, by its process id.
    QFile pidFile(qEnvironmentVariable("KESTROVA_TEST_TRAYER_PIDFILE"));
    const auto trayerPid = [&] {
        return pidFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(pidFile.readAll()).trimmed().toLongLong() : 0;
    };
    const qint64 before = trayerPid();
    pidFile.close();
    QVERIFY2(before > 0, "no tray host running");
    ::kill(pid_t(before), SIGTERM);
    KTRY_VERIFY(
        [&] {
            const qint64 now = trayerPid();
            pidFile.close();
            return now > 0 && now != before;
        }(),
        5000);
    TestSupport::wait(1000);

    // Back in the new tray host: minimise again and bring the window back through it.
    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), QString::number(m_main->winId()) });
    KTRY_VERIFY(!m_main->isVisible(), 5000);
    KTRY_VERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->geometry().isValid(), 5000);
    doubleClickIcon();
    KTRY_VERIFY(m_main->isVisible() && !m_main->isMinimized(), 5000);
}

void TestTray::trayMenu()
{
    auto *menu = m_main->findChild<QMenu *>(QStringLiteral("TrayMenu"));
    QVERIFY(menu);
    QCOMPARE(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->contextMenu(), menu);
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    // First, disabled, how refreshing goes (some tray hosts show no tooltip).
    QVERIFY(!menu->actions().first()->isEnabled());
    QVERIFY2(texts.takeFirst().contains(QStringLiteral("下次刷新")), qPrintable(menu->actions().first()->text()));
    QCOMPARE(texts,
        (QStringList { QStringLiteral("显示主窗口"), QStringLiteral("立即刷新"), QStringLiteral("最近记录…"),
            QStringLiteral("刷新日"), QStringLiteral("随机浮动"), QStringLiteral("暂停一小时"),
            QStringLiteral("暂停到明天"), QStringLiteral("继续刷新"), QStringLiteral("在窗口中登录…"),
            QStringLiteral("重试登录"), QStringLiteral("登录时启动"), QStringLiteral("出错时通知"),
            QStringLiteral("退出") }));
    const auto action = [&](const char *name) { return m_main->findChild<QAction *>(QLatin1String(name)); };

    // 立即刷新 is 手动: a window at once, outside the daily window, never hidden.
    m_main.opened.clear();
    const QList<QPointer<TFweb>> &opened = m_main.opened;
    m_main.control<QCheckBox>("CheckBox1")->setChecked(true);
    TestClock::setTimeOfDay(QTime(3, 0, 0));
    action("ActionRefresh")->trigger();
    TestClock::restore();
    m_main.control<QCheckBox>("CheckBox1")->setChecked(false);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first() && opened.first()->isVisible() && !opened.first()->isPlacedOffScreen());
    opened.first()->close();

    // 显示主窗口 brings the window back from the tray (minimising through the window
    // manager is tested above).
    m_main->showMinimized();
    KTRY_VERIFY(!m_main->isVisible(), 5000);
    action("ActionShow")->trigger();
    KTRY_VERIFY(m_main->isVisible() && !m_main->isMinimized(), 5000);

    // 登录时启动 writes a valid autostart entry or removes it; the check mark follows the
    // file, whoever changed it.
    const QString entry = XdgAutostart::defaultEntryPath();
    QVERIFY(entry.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QFile::remove(entry);
    Q_EMIT menu->aboutToShow();
    QVERIFY(!action("ActionAutostart")->isChecked());
    action("ActionAutostart")->trigger();
    QVERIFY(action("ActionAutostart")->isChecked());
    QVERIFY(QFile::exists(entry));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), { entry });
    QVERIFY(validate.waitForFinished(10000));
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The entry starts the program in the tray; the row is kept in the settings, not in it.
    QVERIFY(file.readAll().contains(" --minimized\n"));
    file.close();
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("25"));
    m_main.control<QCheckBox>("CheckBox1")->setChecked(true);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(" --minimized\n"));
    file.close();
    m_main.control<QCheckBox>("CheckBox1")->setChecked(false);
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("10"));
    action("ActionAutostart")->trigger();
    QVERIFY(!action("ActionAutostart")->isChecked());
    QVERIFY(!QFile::exists(entry));
    QVERIFY(XdgAutostart(QStringLiteral("/usr/bin/x")).setEnabled(true));
    Q_EMIT menu->aboutToShow();
    QVERIFY(action("ActionAutostart")->isChecked());
    QVERIFY(XdgAutostart(QStringLiteral("/usr/bin/x")).setEnabled(false));
}

void TestTray::scheduleFromTheTrayMenu()
{
    const auto action = [&](const char *name) { return m_main->findChild<QAction *>(QLatin1String(name)); };
    RefreshSchedule &schedule = m_main.program().schedule();
    const auto restore = qScopeGuard([&] {
        action("ActionEveryDay")->trigger();
        action("ActionVary0")->trigger();
        action("ActionResume")->trigger();
    });
    const auto stored = [](const char *key) {
        // The row is kept once the change is whole, on the next pass of the event loop.
        QCoreApplication::sendPostedEvents();
        finishSettingsWrites();
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlok"), QStringLiteral("vlok"))
            .value(QLatin1String(key))
            .toString();
    };
    // 刷新日: the working days, then Saturday too, each kept.
    action("ActionWorkingDays")->trigger();
    QCOMPARE(schedule.days(), RefreshDays::workingDays());
    QVERIFY(action("ActionWorkingDays")->isChecked() && !action("ActionEveryDay")->isChecked());
    QVERIFY(!action("ActionDay6")->isChecked());
    QCOMPARE(stored("Days"), QStringLiteral("1-5"));
    action("ActionDay6")->trigger();
    QCOMPARE(schedule.days().toString(), QStringLiteral("1-6"));
    QVERIFY(!action("ActionWorkingDays")->isChecked());
    QCOMPARE(stored("Days"), QStringLiteral("1-6"));
    // The last day that is on stays on.
    for (int d = 1; d <= 6; ++d)
        action(qPrintable(QStringLiteral("ActionDay%1").arg(d)))->trigger();
    QCOMPARE(schedule.days().toString(), QStringLiteral("6"));
    QVERIFY(action("ActionDay6")->isChecked());

    // 随机浮动.
    action("ActionVary25")->trigger();
    QCOMPARE(schedule.spread(), 25);
    QCOMPARE(stored("Vary"), QStringLiteral("25"));

    // 暂停一小时: said where a tray user looks, kept, and ended by 继续刷新.
    QVERIFY(!action("ActionResume")->isEnabled());
    action("ActionPauseHour")->trigger();
    QVERIFY(schedule.pausedUntil());
    QVERIFY(action("ActionResume")->isEnabled());
    const QString tip = m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->toolTip();
    // After 23:00 the hour ends tomorrow, and the words say so ("已暂停至 明天 00:13").
    const QDateTime until = *schedule.pausedUntil();
    const QString day = Clock::now().date().daysTo(until.date()) > 0 ? QStringLiteral("明天 ") : QString();
    QVERIFY2(
        tip.endsWith(QStringLiteral("\n已暂停至 ") + day + until.toString(QStringLiteral("HH:mm"))), qPrintable(tip));
    QVERIFY(m_main.control<QLabel>("StatusLabel")->text().startsWith(QStringLiteral("已暂停至 ")));
    QVERIFY(!stored("PausedUntil").isEmpty());
    action("ActionResume")->trigger();
    QVERIFY(!schedule.pausedUntil());
    QVERIFY(stored("PausedUntil").isEmpty());
    // 暂停到明天: until tomorrow's daily window.
    action("ActionPauseTomorrow")->trigger();
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(8, 30));
    QCOMPARE(*schedule.pausedUntil(), tomorrow);

    // All of it is there again at the next start.
    m_main.restart();
    QVERIFY(m_main.open(m_site.config()));
    m_main.program().start({}, false);
    QCOMPARE(m_main.program().schedule().pausedUntil(), std::optional<QDateTime>(tomorrow));
    QCOMPARE(m_main.program().schedule().days().toString(), QStringLiteral("6"));
    QCOMPARE(m_main.program().schedule().spread(), 25);
    QVERIFY(action("ActionDay6")->isChecked() && !action("ActionDay1")->isChecked());
    QVERIFY(action("ActionVary25")->isChecked());
}

KESTROVA_TEST_MAIN(TestTray)
#include "tst_tray.moc"
