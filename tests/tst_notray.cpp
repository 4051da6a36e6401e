// A desktop without a tray (no tray host runs in this test's desktop): a start in the
// tray waits a little for one, then shows the window minimised, without taking the focus
// from the window the user works in; minimising stays an ordinary minimise.

#include "MainWindowFixture.h"
#include "StandInSite.h"
#include "TCoolTrayIcon.h"
#include "TestSupport.h"
#include "uvlok.h"

#include <QLineEdit>
#include <QSystemTrayIcon>

class TestNoTray : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aStartInTheTrayEndsMinimisedWithoutTheFocus();

private:
    StandInSite m_site;
    MainWindowFixture m_main;
};

void TestNoTray::initTestCase()
{
    QVERIFY(m_site.start());
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
}

void TestNoTray::aStartInTheTrayEndsMinimisedWithoutTheFocus()
{
    // The user works in another window.
    QWidget work;
    work.setWindowTitle(QStringLiteral("work"));
    auto *typing = new QLineEdit(&work);
    work.resize(300, 100);
    work.show();
    work.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&work));
    typing->setFocus();

    Refresher::Timing timing;
    timing.trayWaitMs = 600;
    auto runs = std::make_unique<RefreshRuns>();
    Refresher program(*runs, m_site.config(), timing);
    TFMain &main = program.window();
    program.start({}, true);
    TestSupport::wait(300);
    QVERIFY(!main.isVisible()); // still waiting for a tray
    KTRY_VERIFY(main.isVisible(), 3000);
    KTRY_VERIFY(main.isMinimized(), 3000);
    // Minimised as the window manager sees it, not only as Qt does (the window manager says
    // so in its own time).
    const auto iconic = [&main] {
        return TestSupport::runTool(QStringLiteral("xprop"),
            { QStringLiteral("-id"), QString::number(main.winId()), QStringLiteral("WM_STATE") })
            .contains(QLatin1String("window state: Iconic"));
    };
    KTRY_VERIFY(iconic(), 10000);
    QVERIFY(main.isMinimized());
    QVERIFY(!main.isActiveWindow());
    QCOMPARE(QApplication::activeWindow(), &work);
    QCOMPARE(QApplication::focusWidget(), typing);
    QVERIFY(!main.findChild<TCoolTrayIcon *>(QStringLiteral("CoolTrayIcon1"))->IconVisible());
}

KESTROVA_TEST_MAIN(TestNoTray)
#include "tst_notray.moc"
