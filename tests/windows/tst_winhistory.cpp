// The history window and the main window's row as a Windows program: the rows and their
// sum, a run added as it ends; the interval, the two times, 隐蔽 and 培训频道 typed and
// clicked, kept in the test's registry key and there again at the next start. With
// KESTROVA_SCREENSHOTS set, the tray menu and the history window are pictured there, in the
// Windows style.

#include "Clock.h"
#include "DesktopFixture.h"
#include "RunJournal.h"
#include "RunWords.h"
#include "TTimer.h"
#include "WinInput.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {
QString stored(const QString &key)
{
    return DesktopFixture::stored(key);
}

RunRecord run(int minutesAgo, RunOutcome outcome, const QString &answer = {})
{
    return DesktopFixture::scheduledRun(outcome, 60 * minutesAgo, answer);
}
} // namespace

class TestWinHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopFixture::mayChangeTheRegistry())
            QSKIP(DesktopFixture::NotHere);
    }
    void cleanup();
    void theHistoryShowsTheRunsAndTheirSum();
    void theRowIsKept_data();
    void theRowIsKept();
    void pictures();

private:
    DesktopFixture m_desk;
};

void TestWinHistory::cleanup()
{
    m_desk.close();
}

void TestWinHistory::theHistoryShowsTheRunsAndTheirSum()
{
    QVERIFY(m_desk.open());
    const QList<RunRecord> before { run(30, RunOutcome::Refreshed, QStringLiteral("刷新成功")),
        run(20, RunOutcome::LoginRefused), run(10, RunOutcome::Refreshed, QStringLiteral("刷新成功")) };
    for (const RunRecord &r : before)
        m_desk.ledger().record(r);
    m_desk.side().showHistory();
    auto *window = m_desk.side().window().findChild<QWidget *>(QStringLiteral("HistoryWindow"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("HistoryList"));
    auto *sum = window->findChild<QLabel *>(QStringLiteral("HistorySummary"));
    QVERIFY(list && sum);
    QCOMPARE(list->topLevelItemCount(), 3);
    // Newest first, in the site's words.
    // Each outcome after its mark.
    QVERIFY(list->topLevelItem(0)->text(2).endsWith(RunOutcomes::text(RunOutcome::Refreshed)));
    QVERIFY(list->topLevelItem(1)->text(2).endsWith(RunOutcomes::text(RunOutcome::LoginRefused)));
    QVERIFY(list->topLevelItem(0)->text(4).contains(QStringLiteral("刷新成功")));
    QCOMPARE(sum->text(), RunWords::summary(m_desk.ledger().journal().read(), Clock::now(), RunWords::Place::Window));
    const QString sumBefore = sum->text();

    // A run that ends while the window is open comes in at the top.
    m_desk.ledger().record(run(0, RunOutcome::SiteUnreachable));
    QCOMPARE(list->topLevelItemCount(), 4);
    QVERIFY(list->topLevelItem(0)->text(2).endsWith(RunOutcomes::text(RunOutcome::SiteUnreachable)));
    QCOMPARE(sum->text(), RunWords::summary(m_desk.ledger().journal().read(), Clock::now(), RunWords::Place::Window));
    QVERIFY(sum->text() != sumBefore);
}

void TestWinHistory::theRowIsKept_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed"); // "" for a click on a check box
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("间隔时间") << "eTime"
                              << "15"
                              << "Interval"
                              << "15";
    QTest::newRow("from") << "DateTimePicker1"
                          << "07:45"
                          << "From"
                          << "07:45:00";
    QTest::newRow("to") << "DateTimePicker2"
                        << "19:10"
                        << "To"
                        << "19:10:00";
    QTest::newRow("隐蔽") << "CheckBox1"
                          << ""
                          << "Hidden"
                          << "1";
    QTest::newRow("培训频道") << "CheckBox2"
                              << ""
                              << "Training"
                              << "1";
}

void TestWinHistory::theRowIsKept()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QVERIFY(m_desk.open());
    TFMain &window = m_desk.side().window();
    window.activateWindow();
    auto *widget = window.findChild<QWidget *>(box);
    QVERIFY(widget);
    // Real clicks into the box, then the keys as the user types them.
    WinInput::click(widget->mapToGlobal(QPoint(8, widget->height() / 2)), Qt::LeftButton);
    if (typed.isEmpty()) {
        auto *check = qobject_cast<QCheckBox *>(widget);
        QVERIFY(QTest::qWaitFor([&] { return check->isChecked(); }, 5000));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return widget->hasFocus(); }, 5000));
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(widget, typed);
        QTest::keyClick(widget, Qt::Key_Tab);
    }
    QVERIFY2(QTest::qWaitFor([&] { return stored(key) == value; }, 5000), qPrintable(stored(key)));
    if (box == QLatin1String("eTime"))
        QCOMPARE(window.timer1().Interval(), 15 * 60000);

    // The next start comes back to it.
    QVERIFY(m_desk.open(false, true));
    TFMain &again = m_desk.side().window();
    if (box == QLatin1String("eTime"))
        QCOMPARE(again.findChild<QLineEdit *>(box)->text(), value);
    else if (typed.isEmpty())
        QVERIFY(again.findChild<QCheckBox *>(box)->isChecked());
    else
        QCOMPARE(again.findChild<QTimeEdit *>(box)->time().toString(QStringLiteral("HH:mm:ss")), value);
}

void TestWinHistory::pictures()
{
    const QString folder = qEnvironmentVariable("KESTROVA_SCREENSHOTS");
    if (folder.isEmpty())
        QSKIP("KESTROVA_SCREENSHOTS not set");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_desk.open());
    const QList<RunRecord> runs { run(200, RunOutcome::Refreshed, QStringLiteral("刷新成功")),
        run(140, RunOutcome::Refreshed, QStringLiteral("刷新成功")), run(80, RunOutcome::Offline),
        run(20, RunOutcome::LoginRefused), run(5, RunOutcome::Refreshed, QStringLiteral("刷新成功")) };
    for (const RunRecord &r : runs)
        m_desk.ledger().record(r);

    // The tray menu, opened from 更多 in the window.
    TFMain &window = m_desk.side().window();
    window.activateWindow();
    auto *more = window.findChild<QWidget *>(QStringLiteral("MenuButton"));
    auto *menu = window.findChild<QMenu *>(QStringLiteral("TrayMenu"));
    // The button runs the menu in a loop of its own: it is pictured, and closed, from there.
    bool saved = false;
    QElapsedTimer shown;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (!menu->isVisible())
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 300)
            return; // drawn by then
        saved = menu->grab().save(QDir(folder).filePath(QStringLiteral("windows-tray-menu.png")));
        look.stop();
        menu->close();
    });
    look.start(50);
    WinInput::click(more->mapToGlobal(more->rect().center()), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !look.isActive() && !menu->isVisible(); }, 10000));
    QVERIFY(saved);

    // The history window (Wine's desktop gives no picture of its frame: Qt draws it as the
    // window shows).
    m_desk.side().showHistory();
    auto *history = window.findChild<QWidget *>(QStringLiteral("HistoryWindow"));
    QVERIFY(QTest::qWaitForWindowExposed(history));
    QTest::qWait(300);
    QVERIFY(history->grab().save(QDir(folder).filePath(QStringLiteral("windows-history.png"))));
}

QTEST_MAIN(TestWinHistory)
#include "tst_winhistory.moc"
