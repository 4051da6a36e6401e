// The main window as the user meets it: its controls, the manual refresh, and the rule
// that a failing handler is silently dropped.

#include "CommandLine.h"
#include "MainWindowFixture.h"
#include "RefreshSchedule.h"
#include "StandInSite.h"
#include "TApplicationEvents.h"
#include "TCoolTrayIcon.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TUpDown.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <stdexcept>

using Site = StandInSite;

// Drives a real main window with mouse and keyboard, then compares its controls with the schedule,
// the timer and the requests a test site has recorded. The site is started once and its pages are
// registered once for the whole run. A fresh window is opened on the site's configuration before a
// case, or before a row of a data-driven one, and closed after it. Cases reach controls by object
// name through m_main, which also lists the refresh windows opened so far.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void windowAndDefaults();
    void tabOrder();
    void theTrayMenuIsInReachFromTheWindow();
    void manualRefreshOpensOneWindowPerClick();
    void trainingChannelIsReadWhenShown();
    void settingsRowStartsFromTheCommandLine();
    void aTypedTimeSetsTheBox_data();
    void aTypedTimeSetsTheBox();
    void everyIntervalTheBoxTakesStartsAgain_data();
    void everyIntervalTheBoxTakesStartsAgain();
    void failingHandlersAreDropped();
    void qtTextsInChinese();

private:
    // Declared before m_main and so destroyed after it, since members go in reverse order: the
    // site outlives the window opened on its configuration.
    Site m_site;
    MainWindowFixture m_main;
};

void TestMainWindow::initTestCase()
{
    // A failure here makes Qt Test give up the whole class, so no case runs without a site.
    QVERIFY(m_site.start());
    // Registered once and not again in init(): a case that replaced one of these pages would
    // change it for the cases after it.
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
    m_site.page(Site::Main, QStringLiteral("/edu/eLogin.aspx"), QStringLiteral("<html><body>edu</body></html>"));
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
}

void TestMainWindow::init()
{
    QVERIFY(m_main.open(m_site.config()));
}

// Runs after a failed case too. The window goes before the records, so that requests it made until
// then are cleared with them and do not count in the next case.
void TestMainWindow::cleanup()
{
    m_main.close();
    m_site.clearRecords();
}

void TestMainWindow::controls_data()
{
    // Qt Test turns a streamed literal into a QString from UTF-8, which is why plain Chinese
    // literals fit the QString columns.
    QTest::addColumn<QString>("name");
    // In Panel1's coordinates, as QWidget::geometry() is relative to the parent.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    QTest::newRow("Button1") << "Button1" << QRect(16, 8, 75, 25) << "手动";
    QTest::newRow("Label3") << "Label3" << QRect(112, 19, 57, 13) << "间隔时间";
    QTest::newRow("eTime") << "eTime" << QRect(176, 16, 65, 21) << "10";
    // Joined to eTime's right edge: 176 + 65 = 241, with the same top and height.
    QTest::newRow("UpDown1") << "UpDown1" << QRect(241, 16, 16, 21) << "";
    QTest::newRow("CheckBox1") << "CheckBox1" << QRect(496, 16, 65, 17) << "隐蔽";
    QTest::newRow("CheckBox2") << "CheckBox2" << QRect(568, 16, 97, 17) << "培训频道";
    QTest::newRow("Label1") << "Label1" << QRect(16, 48, 39, 13) << "用户名:";
    QTest::newRow("eUser") << "eUser" << QRect(64, 46, 121, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(200, 48, 27, 13) << "口令:";
    QTest::newRow("ePassword") << "ePassword" << QRect(248, 46, 121, 21) << "";
    // Ends at 376 + 73 = 449, and the next box begins at 464; LabelTo stands in the gap, from 450
    // with a width of 14.
    QTest::newRow("DateTimePicker1") << "DateTimePicker1" << QRect(376, 48, 73, 21) << "08:30:00";
    QTest::newRow("DateTimePicker2") << "DateTimePicker2" << QRect(464, 48, 73, 21) << "17:30:00";
    // Beside the original's controls: the daily window's word, and the button to the tray
    // menu in the row's free place.
    QTest::newRow("LabelTo") << "LabelTo" << QRect(450, 48, 14, 21) << "至";
    QTest::newRow("MenuButton") << "MenuButton" << QRect(552, 46, 81, 23) << "更多";
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    auto *w = m_main->findChild<QWidget *>(name);
    QVERIFY(w);
    // The parent is compared first, because the rectangle below only means something within
    // Panel1. The cast gives both sides the one type QCOMPARE needs.
    QCOMPARE(w->parentWidget(), static_cast<QWidget *>(m_main.control<TPanel>("Panel1")));
    QCOMPARE(w->geometry(), geometry);
    QString shown;
    // Check boxes and tool buttons are QAbstractButtons as well, so this branch reads their
    // captions too.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        shown = b->text();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    else if (auto *t = qobject_cast<QTimeEdit *>(w))
        shown = t->time().toString(QStringLiteral("HH:mm:ss"));
    // A widget that matched no branch leaves a null string, which compares equal to a row's empty
    // text.
    QCOMPARE(shown, text);
    if (auto *c = qobject_cast<QCheckBox *>(w))
        QVERIFY(!c->isChecked());
    // family() gives the name that was asked for, not the font the system found for it, so this
    // holds on a machine without that font.
    QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().pointSize(), 8);
}

void TestMainWindow::windowAndDefaults()
{
    QCOMPARE(m_main->windowTitle(), QStringLiteral("Kestrova排名自动刷新器"));
    // An empty string means the icon is in order; otherwise the text becomes the failure message.
    const QString iconProblem = TestSupport::iconProblem(m_main->windowIcon());
    QVERIFY2(iconProblem.isEmpty(), qPrintable(iconProblem));
    // The outer frame, once the window manager has framed the window.
    KTRY_COMPARE(m_main->frameGeometry().size(), QSize(654, 219), 3000);
    KTRY_COMPARE(m_main->frameGeometry().topLeft(), QPoint(248, 149), 3000);
    QVERIFY(m_main->minimumSize().width() < 654 && m_main->maximumSize().width() > 654); // resizable

    QCOMPARE(m_main.control<TPanel>("Panel1")->height(), 81);
    QCOMPARE(m_main.control<TPanel>("Panel1")->geometry().topLeft(), QPoint(0, 0));
    // Flush below Panel1, whose height is 81.
    QCOMPARE(m_main.control<QWidget>("Panel2")->geometry().top(), 81);
    // The pane fills the panel but a line at its edges, and the browser the pane.
    QCOMPARE(m_main.control<QWidget>("InformationPane")->geometry(),
        m_main.control<QWidget>("Panel2")->rect().adjusted(1, 1, -1, -1));
    QCOMPARE(
        m_main.control<TWebBrowser>("WebBrowser1")->geometry(), m_main.control<QWidget>("InformationPane")->rect());
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->echoMode(), QLineEdit::Password);
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pw1"));
    QCOMPARE(m_main.control<QLineEdit>("ePassword")->displayText(), QStringLiteral("***")); // every character as "*"
    m_main.control<QLineEdit>("ePassword")->clear();
    QCOMPARE(m_main.control<TUpDown>("UpDown1")->Min(), 1);
    QCOMPARE(m_main.control<TUpDown>("UpDown1")->Max(), 6000);
    QCOMPARE(m_main.control<TUpDown>("UpDown1")->Position(), 10);
    // Position 10 in minutes: 10 * 60000 = 600000 ms.
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 600000);
    QVERIFY(m_main.control<TTimer>("Timer1")->Enabled());
    QVERIFY(m_main.control<TTimer>("Timer1")->isCounting());
    QVERIFY(!m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->IconVisible());
}

void TestMainWindow::tabOrder()
{
    const QList<QWidget *> expected { m_main.control<QPushButton>("Button1"), m_main.control<QLineEdit>("eUser"),
        m_main.control<QLineEdit>("ePassword"), m_main.control<TUpDown>("UpDown1"), m_main.control<QLineEdit>("eTime"),
        m_main.control<QTimeEdit>("DateTimePicker1"), m_main.control<QTimeEdit>("DateTimePicker2"),
        m_main.control<QCheckBox>("CheckBox1"), m_main.control<QCheckBox>("CheckBox2") };
    QList<QWidget *> got { m_main.control<QPushButton>("Button1") };
    QWidget *w = m_main.control<QPushButton>("Button1");
    // The focus chain also runs through widgets that are not in the list, such as panels and inner
    // editors. Those are passed over, so only the relative order of the nine controls is compared.
    while (got.size() < expected.size()) {
        w = w->nextInFocusChain();
        if (expected.contains(w))
            got.append(w);
        // Back at Button1 means a full circle with a control still not found; without this check
        // the loop would never end.
        QVERIFY(w != m_main.control<QPushButton>("Button1"));
    }
    QCOMPARE(got, expected);
}

void TestMainWindow::theTrayMenuIsInReachFromTheWindow()
{
    // 更多 opens the tray's own menu, with every setting of it, before the window ever went
    // to the tray; a choice there is carried out as from the tray.
    auto *button = m_main.control<QToolButton>("MenuButton");
    auto *menu = m_main.control<QMenu>("TrayMenu");
    QCOMPARE(button->menu(), menu);
    // No pause may be set yet, or the check after the click would pass without the menu having
    // done anything.
    QVERIFY(!m_main.program().schedule().pausedUntil());
    bool shown = false;
    // Queued before the click, because a tool button showing its menu can hold the caller until
    // the menu closes. If the wait inside fails, it leaves only the lambda, so `shown` stays false
    // and the case fails further down.
    QTimer::singleShot(0, menu, [&] {
        KTRY_VERIFY(menu->isVisible(), 3000);
        shown = true;
        menu->findChild<QAction *>(QStringLiteral("ActionPauseHour"))->trigger();
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    KTRY_VERIFY(!menu->isVisible(), 3000);
    QVERIFY(shown);
    QVERIFY(m_main.program().schedule().pausedUntil());
    m_main.program().schedule().pauseUntil(QDateTime());
}

void TestMainWindow::manualRefreshOpensOneWindowPerClick()
{
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    // Compared without waiting: the windows have to be there when the clicks return. It also
    // guards the two at() calls below.
    QCOMPARE(m_main.opened.size(), 2);
    TFweb *first = m_main.opened.at(0);
    TFweb *second = m_main.opened.at(1);
    QVERIFY(first != second);
    // The global follows the window opened last.
    QCOMPARE(Fweb, second);
    QVERIFY(first->isVisible() && second->isVisible());
    QVERIFY(first->WebBrowser1 != second->WebBrowser1);
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 2, 10000);

    // Independent: closing one leaves the other running.
    QPointer<TFweb> firstAlive(first), secondAlive(second);
    // Closing must also delete the window: the QPointer turns null only then. `first` may dangle
    // from here on, so only firstAlive is asked.
    first->close();
    KTRY_VERIFY(!firstAlive, 2000);
    QVERIFY(secondAlive && secondAlive->isVisible() && secondAlive->Timer2->isCounting());
}

void TestMainWindow::trainingChannelIsReadWhenShown()
{
    m_main.control<QCheckBox>("CheckBox2")->setChecked(true);
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    // Changing the option afterwards does not touch the window already shown.
    m_main.control<QCheckBox>("CheckBox2")->setChecked(false);
    KTRY_COMPARE(m_site.requestsTo(Site::Main, QStringLiteral("/edu/eLogin.aspx")).size(), 1, 10000);
    QCOMPARE(m_main.opened.size(), 1);
    TFweb *window = m_main.opened.at(0);
    KTRY_COMPARE(window->WebBrowser1->url(), m_site.url(Site::Main, QStringLiteral("/edu/eLogin.aspx")), 5000);
    // A request that must not come cannot be polled for, as a count of 0 would pass at once. Half
    // a second gives a wrong one time to arrive.
    TestSupport::wait(500);
    QCOMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 0);
}

void TestMainWindow::settingsRowStartsFromTheCommandLine()
{
    // What the command line gives replaces the row's defaults; what it leaves out keeps them.
    m_main->startFrom(
        CommandLine::parse({ QStringLiteral("kestrova-refresher"), QStringLiteral("--interval=0"),
                               QStringLiteral("--to"), QStringLiteral("20:15"), QStringLiteral("--training") })
            .row);
    QCOMPARE(m_main.control<QLineEdit>("eTime")->text(), QStringLiteral("0"));
    QVERIFY(m_main.program().schedule().stopped());
    // --from was not given, so the start keeps its default.
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker1")->time(), QTime(8, 30));
    QCOMPARE(m_main.control<QTimeEdit>("DateTimePicker2")->time(), QTime(20, 15));
    QVERIFY(!m_main.control<QCheckBox>("CheckBox1")->isChecked());
    QVERIFY(m_main.control<QCheckBox>("CheckBox2")->isChecked());
    const ScheduleSettings row = m_main->rowValues();
    // The interval is an optional, so this asks for a zero that is really set; an empty one would
    // not be equal to 0.
    QCOMPARE(row.intervalMinutes, 0);
    QCOMPARE(row.end, QTime(20, 15));
    QCOMPARE(row.training, true);
    QCOMPARE(row.hidden, false);

    // An interval past the arrows' range is armed once, as given (not at the arrows' 6000
    // minutes first).
    QSignalSpy armed(m_main.get(), &TFMain::intervalChanged);
    m_main.program().start(CommandLine::parse({ QStringLiteral("kestrova-refresher"), QStringLiteral("--interval"),
                                                  QStringLiteral("7000") })
                               .row,
        false);
    // The spy was made after the first startFrom(), so it counts the signals of this start alone.
    QCOMPARE(armed.size(), 1);
    QCOMPARE(armed.first().first().toInt(), 7000 * 60000);
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 7000 * 60000);
    // The arrows stop at their Max while the timer runs on the 7000 minutes given.
    QCOMPARE(m_main.control<TUpDown>("UpDown1")->Position(), 6000);
}

void TestMainWindow::aTypedTimeSetsTheBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QTime>("time");
    QTest::newRow("7:00") << "7:00" << QTime(7, 0);
    QTest::newRow("07:00") << "07:00" << QTime(7, 0);
    QTest::newRow("07:00:00") << "07:00:00" << QTime(7, 0);
    QTest::newRow("21:45:30") << "21:45:30" << QTime(21, 45, 30);
    QTest::newRow("00:00:00") << "00:00:00" << QTime(0, 0);
}

void TestMainWindow::aTypedTimeSetsTheBox()
{
    // Click, select all, type a time as people write it: the box takes it, hours too.
    QFETCH(QString, typed);
    QFETCH(QTime, time);
    auto *picker = m_main.control<QTimeEdit>("DateTimePicker1");
    m_main->activateWindow();
    // Near the left edge and at half height, to hit the text and not the arrows.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(10, picker->height() / 2));
    QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(picker, typed);
    // Leaving the box ends the editing, so the typed text has been taken by the time it is
    // compared.
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(picker->time(), time);
    QCOMPARE(m_main.program().schedule().window().start, time);
    // The arrow keys still step a section.
    picker->setFocus();
    // Home goes to the first section, the hours, so Up adds one hour: 21:45:30 becomes 22:45:30.
    // No row starts at 23 o'clock, where addSecs() would wrap to the next day.
    QTest::keyClick(picker, Qt::Key_Home);
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->time(), time.addSecs(3600));
}

void TestMainWindow::everyIntervalTheBoxTakesStartsAgain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("minutes"); // the interval in effect, which the next start gets
    QTest::newRow("past the arrows") << "7000" << 7000;
    // 0x1F40 = 4096 + 3840 + 64 = 8000.
    QTest::newRow("hexadecimal") << "0x1F40" << 8000;
    // 99999 minutes would be 5999940000 ms, above the int limit of 2147483647. The longest whole
    // number of minutes below it is 2147483647 / 60000 = 35791.
    QTest::newRow("past 32-bit milliseconds: the longest") << "99999" << 35791;
    // The 30 is the value the case enters before the typed one.
    QTest::newRow("negative: the interval before") << "-5" << 30;
    QTest::newRow("a trailing blank: the interval before") << "30 " << 30;
    QTest::newRow("stopped") << "0" << 0;
}

void TestMainWindow::everyIntervalTheBoxTakesStartsAgain()
{
    QFETCH(QString, typed);
    QFETCH(int, minutes);
    auto *eTime = m_main.control<QLineEdit>("eTime");
    // Differs from the default of 10, so the rows that fall back to the interval before cannot
    // pass on the default.
    eTime->setText(QStringLiteral("30"));
    // setText() replaces the text in one step, so no half-typed number such as 7 or 70 comes
    // between.
    eTime->setText(typed);
    // The interval in effect, which is kept for the next start, is the one the timer runs on.
    QCOMPARE(m_main->rowValues().intervalMinutes, std::optional<int>(minutes));
    // Fits an int for the largest row too: 35791 * 60000 = 2147460000.
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), minutes * 60000);
}

void TestMainWindow::failingHandlersAreDropped()
{
    Application *app = Application::instance();
    // The count belongs to the application, not to the window, so the checks compare with its
    // value on entry.
    const int before = app->discardedExceptions();
    // A button handler that fails part-way: the rest of it never runs, nothing is shown.
    bool afterThrow = false;
    // The window as context ends the connection with it, before a later case could reach the
    // captured local.
    connect(m_main.control<QPushButton>("Button1"), &QPushButton::clicked, m_main.get(), [&] {
        throw std::runtime_error("handler failed");
        afterThrow = true;
    });
    // With the diagnostics on, the error is said there, and only there.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.app.debug=true"));
    // Also an expectation: Qt Test fails the case if the message never comes. It has to be
    // announced before the click.
    QTest::ignoreMessage(QtDebugMsg, "a handler stopped on an error: handler failed");
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    // Filter rules hold for the whole process, so they are reset before anything else is logged.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(!afterThrow);
    QCOMPARE(app->discardedExceptions(), before + 1);

    // A failing browser event handler, and a failing timer handler.
    connect(m_main.control<TWebBrowser>("WebBrowser1"), &TWebBrowser::OnDocumentComplete, m_main.get(),
        [](const QUrl &) { throw std::runtime_error("browser handler failed"); });
    // Navigates only after the handler is connected, so the completed page is sure to meet it.
    m_main.control<TWebBrowser>("WebBrowser1")
        ->Navigate(m_site.url(Site::Publisher, QStringLiteral("/htm.htm?ID=vlok")));
    TTimer failing(50, true);
    connect(&failing, &TTimer::OnTimer, m_main.get(), [] { throw std::logic_error("timer handler failed"); });
    // The click made one, so three more must come from the browser and the timer together. At
    // least, not exactly, since the timer goes on firing between two looks.
    KTRY_VERIFY(app->discardedExceptions() >= before + 4, 10000);
    // Stopped so that no further exception falls into the checks below.
    failing.setEnabled(false);

    // No dialog, and the program goes on.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(TestSupport::countWindows("QDialog"), 0);
    bool responsive = false;
    // A queued call runs only from the event loop, so the flag shows that the loop still turns
    // after the exceptions.
    QMetaObject::invokeMethod(
        m_main.get(), [&] { responsive = true; }, Qt::QueuedConnection);
    KTRY_VERIFY(responsive, 1000);
    QVERIFY(m_main->isVisible());
}

void TestMainWindow::qtTextsInChinese()
{
    // Qt's own texts inside the window: the edit boxes' context menu.
    QVERIFY(Application::instance()->installChineseTranslations());
    // Built after the translations are installed, as the texts are translated when the menu is
    // made. The caller owns the menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(m_main.control<QLineEdit>("eUser")->createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    QVERIFY(!texts.isEmpty());
    // Only the beginning is compared, because Qt may add a mnemonic and the shortcut after the
    // word.
    QVERIFY2(texts.first().startsWith(QStringLiteral("撤消")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY(!texts.join(QLatin1Char('|')).contains(QLatin1String("Undo")));
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
KESTROVA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
