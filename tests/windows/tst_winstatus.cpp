// What the tray says as a Windows program: the status words in the icon's tooltip and the
// main window's label after a run's end, and a trouble spell's one balloon with its words.
// Wine shows the balloon but never reports a click on it: the test gives the program the
// shell's own message for that click (NIN_BALLOONUSERCLICK) and checks what it then does.

#include "DesktopFixture.h"
#include "FittedLabel.h"
#include "RunJournal.h"
#include "RunOutcome.h"
#include "TCoolTrayIcon.h"
#include "WinInput.h"
#include "uvlok.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>
#include <QTest>

#include <windows.h>

namespace {
// What the program says in its diagnostics, kept for the test to read.
QStringList g_said;
QtMessageHandler g_previous = nullptr;
void keep(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_said << message;
    if (g_previous)
        g_previous(type, context, message);
}

RunRecord ended(RunOutcome outcome, const QString &answer = {})
{
    return DesktopFixture::scheduledRun(outcome, 2, answer);
}
} // namespace

class TestWinStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void theWordsAfterARunsEnd_data();
    void theWordsAfterARunsEnd();
    void aTroubleSpellGivesOneBalloon();

private:
    DesktopFixture m_desk;
};

void TestWinStatus::initTestCase()
{
    if (!DesktopFixture::mayChangeTheRegistry())
        QSKIP(DesktopFixture::NotHere);
    QLoggingCategory::setFilterRules(QStringLiteral("kestrova.*.debug=true"));
    g_previous = qInstallMessageHandler(keep);
}

void TestWinStatus::init()
{
    g_said.clear();
    QVERIFY(m_desk.open());
}

void TestWinStatus::cleanup()
{
    m_desk.close();
}

void TestWinStatus::theWordsAfterARunsEnd_data()
{
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<QString>("answer");
    QTest::newRow("refreshed, in the site's words") << RunOutcome::Refreshed << QStringLiteral("刷新成功");
    QTest::newRow("a refused login") << RunOutcome::LoginRefused << QString();
    QTest::newRow("offline") << RunOutcome::Offline << QString();
}

void TestWinStatus::theWordsAfterARunsEnd()
{
    QFETCH(RunOutcome, outcome);
    QFETCH(QString, answer);
    TFMain &window = m_desk.side().window();
    QSystemTrayIcon *icon = window.trayIcon().trayIcon();
    m_desk.ledger().record(ended(outcome, answer));
    const QString tip = window.trayIcon().Hint();
    QVERIFY2(tip.startsWith(QStringLiteral("Kestrova排名")), qPrintable(tip));
    QVERIFY2(tip.contains(RunOutcomes::text(outcome)), qPrintable(tip));
    if (!answer.isEmpty())
        QVERIFY2(tip.contains(answer), qPrintable(tip));
    // The icon says it too, once it is there (the window is shown, not in the tray).
    if (icon)
        QCOMPARE(icon->toolTip(), tip);
    // The label says how the last run went, as far as it fits (the whole in its tooltip).
    const QString label = window.statusLabel()->text();
    QVERIFY2(label.startsWith(QStringLiteral("上次 ")), qPrintable(label));
    QVERIFY2(label.contains(RunOutcomes::text(outcome)) || outcome == RunOutcome::Refreshed, qPrintable(label));
}

void TestWinStatus::aTroubleSpellGivesOneBalloon()
{
    TFMain &window = m_desk.side().window();
    // The balloon comes from the icon, which shows once the window is in the tray.
    PostMessageW(reinterpret_cast<HWND>(window.winId()), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    QVERIFY(QTest::qWaitFor([&] { return window.trayIcon().IconVisible(); }, 10000));
    m_desk.ledger().record(ended(RunOutcome::LoginRefused));
    QVERIFY2(QTest::qWaitFor([] { return WinInput::balloonShown(); }, 10000), "no balloon shown");
    // Its words: what happened, what logins do now, what to do.
    const QStringList balloons = g_said.filter(QStringLiteral("balloon: "));
    QCOMPARE(balloons.size(), 1);
    QVERIFY2(balloons.first().contains(RunOutcomes::printed(RunOutcome::LoginRefused)), qPrintable(balloons.first()));
    QVERIFY2(balloons.first().contains(QStringLiteral("在窗口中登录…")), qPrintable(balloons.first()));
    // The spell goes on: no second balloon.
    m_desk.ledger().record(ended(RunOutcome::LoginRefused));
    m_desk.ledger().record(ended(RunOutcome::SiteUnreachable));
    QTest::qWait(300);
    QCOMPARE(g_said.filter(QStringLiteral("balloon: ")).size(), 1);
    // A click on the balloon (the shell's message) opens the window to log in by hand.
    QVERIFY(WinInput::tellBalloonClicked());
    QVERIFY(QTest::qWaitFor([&] { return m_desk.loginsByHand == 1; }, 5000));
}

QTEST_MAIN(TestWinStatus)
#include "tst_winstatus.moc"
