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

namespace {
// Whether a window was ever on the screen other than minimised.
class NormalSpy : public QObject {
public:
    explicit NormalSpy(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }
    bool seen = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *window = static_cast<QWidget *>(watched);
        if ((event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show) && window->isVisible()
            && !window->isMinimized())
            seen = true;
        return false;
    }
};
} // namespace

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
    // Not even for a moment: the focus never passes to the program's window on the way.
    QList<QWindow *> focused;
    connect(qApp, &QGuiApplication::focusWindowChanged, &main, [&focused](QWindow *w) { focused << w; });
    auto *shownNormally = new NormalSpy(&main);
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
    QVERIFY2(!shownNormally->seen, "the program's window was on the screen for a while");
    QVERIFY2(!focused.contains(main.windowHandle()), "the program's window took the focus for a while");
    QVERIFY(!main.findChild<TCoolTrayIcon *>(QStringLiteral("CoolTrayIcon1"))->IconVisible());

    // Restored, it has its design size, frame included: fitted once it is on the screen.
    main.showNormal();
    KTRY_COMPARE(main.frameGeometry().size(), QSize(654, 219), 3000);
}

KESTROVA_TEST_MAIN(TestNoTray)
#include "tst_notray.moc"
