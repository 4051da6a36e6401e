// Trust over months: every run that ends goes to the run history, which 最近记录… and
// --history show; a desktop notification tells once when trouble begins. The real main
// window and tray, the stand-in site, a stand-in of the desktop's notification service on
// this test's private session bus, and the real program for --history.

#include "Clock.h"
#include "HistoryWindow.h"
#include "MainWindowFixture.h"
#include "RunJournal.h"
#include "RunWords.h"
#include "StandInSite.h"
#include "SysPublic.h"
#include "TPanel.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "WeekView.h"
#include "support/ReadmeNumbers.h"
#include "uvlok.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using Site = StandInSite;

namespace {
const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");
} // namespace

// The desktop's notification service, as far as the program uses it.
class NotificationsStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString summary;
        QString body;
        QStringList actions; // key, label, …
        QVariantMap hints;
        int timeout = -1;
    };
    QList<Notice> notices;

    // The user picks a notice's action, as a notification daemon tells it.
    void invoke(uint id, const QString &key)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << key;
        QDBusConnection(QStringLiteral("standin")).send(signal);
    }

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
        const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        notices.append({ summary, body, actions, hints, timeout });
        return uint(notices.size());
    }
    QStringList GetCapabilities() { return { QStringLiteral("body") }; }
};

class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theJournalKeepsWholeLines();
    void runsAreListedByTheirStartWithTheSitesWords();
    void whatLiesInItsPlaceCostsNothing_data();
    void whatLiesInItsPlaceCostsNothing();
    void aWriterKilledMidWayLeavesItReadable();
    void aFileThatCannotGrowIsSaidAsTheSystemSaysIt();
    void linesWithOddValuesStillRead();
    void runsGoToTheHistoryAndTroubleIsToldOnce();
    void historyOnTheCommandLine();
    void theLastRunIsToldByItsEndThroughARestart();
    void theWeekAtAGlance();

private:
    RunOutcome runOnce(const std::function<void()> &open);

    Site m_site;
    MainWindowFixture m_main;
    NotificationsStandIn m_notifications;
};

void TestHistory::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    // The stand-in answers on a connection of its own, as a separate service would.
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("standin"));
    QVERIFY(service.isConnected());
    QVERIFY(service.registerObject(
        QStringLiteral("/org/freedesktop/Notifications"), &m_notifications, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
}

void TestHistory::cleanupTestCase()
{
    m_main.close();
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
}

void TestHistory::theJournalKeepsWholeLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state/kestrova-refresher/runs.log"));
    RunJournal journal(path);
    const QDateTime start(QDate(2026, 12, 14), QTime(9, 0));
    const auto run = [&](int i, RunOutcome outcome) {
        RunRecord r;
        r.started = start.addSecs(60 * i);
        r.trigger = i % 2 ? RunTrigger::Scheduled : RunTrigger::Manual;
        r.outcome = outcome;
        r.durationMs = 1000 + i;
        return r;
    };
    QVERIFY(journal.append(run(0, RunOutcome::Refreshed)));
    QVERIFY(journal.append(run(1, RunOutcome::LoginRefused)));
    // The folder and the file are the user's alone.
    QCOMPARE(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFileInfo(path).permissions() & 0x0177, QFile::Permissions());

    // A crash or a full disk cut a line short: it is passed over, and the next run's line
    // is not joined to it.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(RunJournal::encode(run(2, RunOutcome::TimedOut)).left(25));
    }
    QVERIFY(journal.append(run(3, RunOutcome::SiteUnreachable)));
    QList<RunRecord> read = journal.read();
    QCOMPARE(read.size(), 3);
    QCOMPARE(read.at(0).outcome, RunOutcome::Refreshed);
    QCOMPARE(read.at(0).trigger, RunTrigger::Manual);
    QCOMPARE(read.at(0).started, start);
    QCOMPARE(read.at(0).durationMs, 1000);
    QCOMPARE(read.at(2).outcome, RunOutcome::SiteUnreachable);
    // Nothing of the account is in it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains(User.toUtf8()) && !text.contains(Password.toUtf8()));

    // Bounded: only the last runs are kept.
    for (int i = 4; i < ReadmeMaxRuns + 150; ++i)
        QVERIFY(journal.append(run(i, RunOutcome::Refreshed)));
    read = journal.read();
    QCOMPARE(read.size(), ReadmeMaxRuns);
    QCOMPARE(read.last().started, run(ReadmeMaxRuns + 149, RunOutcome::Refreshed).started);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().count('\n') <= ReadmeMaxRuns + 100);
    QCOMPARE(journal.read(5).size(), 5);
}

void TestHistory::runsAreListedByTheirStartWithTheSitesWords()
{
    QTemporaryDir dir;
    RunJournal journal(dir.filePath(QStringLiteral("runs.log")));
    const QDateTime start(QDate(2026, 12, 14), QTime(16, 21, 32));
    // Runs side by side end in another order than they began: written as they end.
    for (const int seconds : { 46, 0, 61, 16, 31 }) {
        RunRecord r;
        r.started = start.addSecs(seconds);
        r.outcome = RunOutcome::Refreshed;
        r.answer = QStringLiteral("刷新成功 %1").arg(seconds);
        QVERIFY(journal.append(r));
    }
    // A line written before the site's words were kept.
    {
        QFile file(journal.path());
        QVERIFY(file.open(QIODevice::Append));
        file.write(R"({"at":"2026-12-14T16:20:00.000+01:00","by":"manual","outcome":"refreshed","ms":900})"
                   "\n");
    }
    const QList<RunRecord> runs = journal.read();
    QCOMPARE(runs.size(), 6);
    for (qsizetype i = 1; i < runs.size(); ++i)
        QVERIFY(runs.at(i - 1).started <= runs.at(i).started);
    QCOMPARE(runs.first().answer, QString());
    QCOMPARE(runs.at(1).answer, QStringLiteral("刷新成功 0"));
    QVERIFY2(
        RunWords::row(runs.at(1), RunWords::Place::Terminal).line().endsWith(QStringLiteral("  网站回复：刷新成功 0")),
        qPrintable(RunWords::row(runs.at(1), RunWords::Place::Terminal).line()));
}

void TestHistory::whatLiesInItsPlaceCostsNothing_data()
{
    QTest::addColumn<QString>("lying");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("1 GB of zeros a crash left") << "zeros";
    QTest::newRow("one line of 3 MB") << "longline";
}

void TestHistory::whatLiesInItsPlaceCostsNothing()
{
    // Whatever lies there, the history is read at once and starts anew; what was there is
    // set aside beside it, never read whole.
    QFETCH(QString, lying);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.log"));
    if (lying == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (lying == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (lying == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (lying == QLatin1String("zeros"))
            QVERIFY(file.resize(qint64(1) << 30)); // sparse: nothing is written to the disk
        else
            file.write(QByteArray(3 * 1024 * 1024, 'x'));
    }
    RunJournal journal(path);
    QVERIFY(journal.read().isEmpty());
    RunRecord r;
    r.started = QDateTime::currentDateTime();
    r.outcome = RunOutcome::Refreshed;
    QVERIFY(journal.append(r));
    QCOMPARE(journal.read().size(), 1);
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    QCOMPARE(
        QDir(dir.path()).entryList({ QStringLiteral("runs.log.set-aside-*") }, QDir::AllEntries | QDir::System).size(),
        1);
}

void TestHistory::aWriterKilledMidWayLeavesItReadable()
{
    // A program killed while it writes runs, over and over: what it wrote reads back, and
    // the next write is read too.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.log"));
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(KESTROVA_JOURNAL_HELPER), { path });
        QVERIFY(writer.waitForStarted());
        TestSupport::wait(150 + 50 * round);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
    }
    RunJournal journal(path);
    const qsizetype before = journal.read().size();
    QVERIFY(before > 0);
    RunRecord last;
    last.started = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    last.outcome = RunOutcome::Refreshed;
    QVERIFY(journal.append(last));
    const QList<RunRecord> after = journal.read();
    QVERIFY(after.size() == std::min<qsizetype>(before + 1, ReadmeMaxRuns));
    QCOMPARE(after.last().started, last.started);
}

RunOutcome TestHistory::runOnce(const std::function<void()> &open)
{
    return m_main.runOnce(open, 15000).outcome;
}

void TestHistory::aFileThatCannotGrowIsSaidAsTheSystemSaysIt()
{
    // A file that may not grow (as on a full disk): the warning gives the system's reason.
    QTemporaryDir dir;
    RunJournal journal(dir.filePath(QStringLiteral("runs.log")));
    RunRecord run;
    run.started = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    run.outcome = RunOutcome::Refreshed;
    rlimit before {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 0;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("runs\\.log ?[(（]File too large[)）]")));
    QVERIFY(!journal.append(run));
}

void TestHistory::linesWithOddValuesStillRead()
{
    // Lines carry identifiers, never the words shown; lines written before, with the
    // words, still read.
    RunRecord written;
    written.started = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
    written.trigger = RunTrigger::CatchUp;
    written.outcome = RunOutcome::LoginRefused;
    const QByteArray line = RunJournal::encode(written);
    QVERIFY2(line.contains(R"("by":"catch-up")") && line.contains(R"("outcome":"login-refused")"), line.constData());
    QCOMPARE(RunJournal::decode(line)->outcome, RunOutcome::LoginRefused);
    const std::optional<RunRecord> old
        = RunJournal::decode(R"({"at":"2026-12-14T09:00:00.000+01:00","by":"补刷","outcome":"网络未连接","ms":0})");
    QVERIFY(old);
    QCOMPARE(old->trigger, RunTrigger::CatchUp);
    QCOMPARE(old->outcome, RunOutcome::Offline);

    // A duration no run can have reads as none, never as an undefined conversion.
    const std::optional<RunRecord> run
        = RunJournal::decode(R"({"at":"2026-12-14T09:00:00.000+01:00","by":"定时","outcome":"已刷新","ms":1e300})");
    QVERIFY(run);
    QCOMPARE(run->durationMs, 0);
    QVERIFY2(RunWords::row(*run, RunWords::Place::Terminal).line().endsWith(QStringLiteral(" 0.0 秒")),
        qPrintable(RunWords::row(*run, RunWords::Place::Terminal).line()));
    QCOMPARE(RunJournal::decode(R"({"at":"2026-12-14T09:00:00.000+01:00","by":"定时","outcome":"已刷新","ms":-5})")
                 ->durationMs,
        0);
}

void TestHistory::runsGoToTheHistoryAndTroubleIsToldOnce()
{
    // Inside the daily window, where a click on the settings row is a scheduled tick.
    TestClock::setTimeOfDay(QTime(12, 0, 0));
    const auto restoreClock = qScopeGuard([] { TestClock::restore(); });
    QVERIFY(m_main.open(m_site.config()));
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    // A run that goes well or meets an error page ends at once; the watchdog leaves room
    // for a slow first start when the suite runs tests side by side.
    m_main.runs().setTiming({ 200, 6000 });
    QVERIFY(m_main.control<QAction>("ActionNotify")->isChecked()); // on by default
    const auto manual = [this] { QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton); };
    const auto scheduled
        = [this] { QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(300, 30)); };
    const auto siteDown = [this] {
        m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &) {
            Site::Response down = Site::Response::html(QStringLiteral("<html><body>busy</body></html>"));
            down.status = 503;
            return down;
        });
    };
    const auto logOut = [this] {
        m_main.runs().profile()->cookieStore()->deleteAllCookies();
        TestSupport::wait(100);
    };
    const qsizetype journalBefore = m_main.runs().journal().read().size();

    struct Step {
        const char *what;
        std::function<void()> before;
        std::function<void()> open;
        RunOutcome outcome;
        int notices; // in all, after the step
    };
    const QList<Step> steps = {
        { "all well", [] {}, manual, RunOutcome::Refreshed, 0 },
        { "the site down once", siteDown, scheduled, RunOutcome::SiteUnreachable, 0 },
        { "twice: trouble begins", [] {}, manual, RunOutcome::SiteUnreachable, 1 },
        { "three times: still the same trouble", [] {}, scheduled, RunOutcome::SiteUnreachable, 1 },
        { "back: the trouble ends", [this] { m_site.installRecruitmentSite(User, Password); }, manual,
            RunOutcome::Refreshed, 1 },
        { "a refused password: told at once, with what logins do now",
            [&] {
                logOut();
                m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
            },
            manual, RunOutcome::LoginRefused, 2 },
        { "refused again: no more", [] {}, manual, RunOutcome::LoginRefused, 2 },
        // The third: automatic logins stop, which the status says; the spell was told.
        { "refused a third time: logins stop", [] {}, manual, RunOutcome::LoginRefused, 2 },
        { "stopped: nothing sent, no more notices", [] {}, manual, RunOutcome::LoginsStopped, 2 },
    };
    const auto take = [&](const Step &step) {
        step.before();
        const RunOutcome outcome = runOnce(step.open);
        QVERIFY2(outcome == step.outcome,
            qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.what), RunOutcomes::text(outcome))));
        TestSupport::wait(300); // a notice on its way
        QVERIFY2(m_notifications.notices.size() == step.notices,
            qPrintable(
                QStringLiteral("%1: %2 notices").arg(QLatin1String(step.what)).arg(m_notifications.notices.size())));
    };
    for (const Step &step : steps)
        take(step);
    QCOMPARE(m_notifications.notices.at(0).summary, QStringLiteral("Kestrova排名：网站打不开"));
    QVERIFY(m_notifications.notices.at(0).body.startsWith(QStringLiteral("检查网络")));
    QVERIFY(m_notifications.notices.at(0).actions.isEmpty());
    // Told, not asked: it goes when the daemon's time for it is up.
    QCOMPARE(m_notifications.notices.at(0).timeout, -1);
    const NotificationsStandIn::Notice refused = m_notifications.notices.at(1);
    QCOMPARE(refused.summary, QStringLiteral("Kestrova排名：登录被拒"));
    QVERIFY2(refused.body.startsWith(QStringLiteral("自动登录再试 2 次后停止。")), qPrintable(refused.body));
    QVERIFY2(refused.body.contains(QStringLiteral("在窗口中登录…")), qPrintable(refused.body));
    // The click on the notice itself ("default", all a daemon without buttons offers) and its
    // labelled button.
    QCOMPARE(refused.actions,
        QStringList({ QStringLiteral("default"), QStringLiteral("在窗口中登录…"), QStringLiteral("kestrova-action"),
            QStringLiteral("在窗口中登录…") }));
    // It asks the user to act: it stays until dismissed.
    QCOMPARE(refused.timeout, 0);
    QCOMPARE(refused.hints.value(QStringLiteral("resident")).toBool(), true);
    // A click on it opens the window to log in by hand, as a daemon without buttons says it.
    const qsizetype windows = m_main.opened.size();
    m_notifications.invoke(2, QStringLiteral("default"));
    KTRY_VERIFY(m_main.opened.size() == windows + 1, 5000);
    QPointer<TFweb> byHand = m_main.opened.last();
    QVERIFY(byHand && byHand->mode() == TFweb::Mode::ByHand);
    byHand->close();
    KTRY_VERIFY(!byHand, 5000);

    // The spell goes on over a restart (a desktop login with 登录时启动): nothing told again.
    QVERIFY(SaveSetting(QStringLiteral("UserName"), User)); // as leaving the box does
    m_main.restart();
    QVERIFY(m_main.open(m_site.config()));
    m_main.program().start({}, false);
    m_main.runs().setTiming({ 200, 6000 });
    take({ "after a restart: still stopped, nothing told", [] {}, manual, RunOutcome::LoginsStopped, 2 });

    // With 出错时通知 off (kept in the settings), a new spell of trouble is not told.
    m_main.control<QAction>("ActionNotify")->trigger();
    QCOMPARE(LoadSetting(QStringLiteral("Notify")), QStringLiteral("0"));
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    QCOMPARE(runOnce(manual), RunOutcome::Refreshed);
    logOut();
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("wrong-again"));
    QCOMPARE(runOnce(manual), RunOutcome::LoginRefused);
    TestSupport::wait(300);
    QCOMPARE(m_notifications.notices.size(), 2);
    m_main.control<QAction>("ActionNotify")->trigger();
    QCOMPARE(LoadSetting(QStringLiteral("Notify")), QStringLiteral("1"));

    // Every run is in the history, with what started it and how it ended.
    const QList<RunRecord> journal = m_main.runs().journal().read();
    QCOMPARE(journal.size(), journalBefore + steps.size() + 3);
    const QList<RunRecord> mine = journal.mid(journalBefore);
    QCOMPARE(mine.at(0).trigger, RunTrigger::Manual);
    QCOMPARE(mine.at(1).trigger, RunTrigger::Scheduled);
    QCOMPARE(mine.at(1).outcome, RunOutcome::SiteUnreachable);
    for (const RunRecord &r : mine)
        QVERIFY(r.durationMs > 0 && r.durationMs < 10000 && qAbs(r.started.secsTo(Clock::now())) < 300);

    // 最近记录…: newest first, the failures marked, the last 24 hours summed up.
    m_main.control<QAction>("ActionHistory")->trigger();
    auto *window = m_main.get()->findChild<HistoryWindow *>(QStringLiteral("HistoryWindow"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("HistoryList"));
    QCOMPARE(list->topLevelItemCount(), int(std::min<qsizetype>(journal.size(), HistoryWindow::ShownRuns)));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("✗ 登录被拒"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("手动"));
    QVERIFY(list->topLevelItem(0)->data(0, Qt::UserRole).toBool());
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("已刷新"));
    QVERIFY(!list->topLevelItem(1)->data(0, Qt::UserRole).toBool());
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("HistorySummary"))->text(),
        RunWords::summary(journal, Clock::now(), RunWords::Place::Window));
    QVERIFY(
        window->findChild<QLabel *>(QStringLiteral("HistorySummary"))->text().startsWith(QStringLiteral("24小时内：")));
    // The columns fill a wide window.
    window->resize(900, 400);
    KTRY_VERIFY(
        [&] {
            int sum = 0;
            for (int c = 0; c < list->columnCount(); ++c)
                sum += list->columnWidth(c);
            return sum >= list->viewport()->width() - 2 && list->viewport()->width() > 800;
        }(),
        3000);
    // It follows the runs (without reading the history again: a file gone meanwhile takes
    // nothing from it), and asking again shows the same window.
    auto *week = window->findChild<WeekView *>(QStringLiteral("WeekView"));
    QVERIFY(week);
    const int drawn = week->drawnRuns();
    QVERIFY(drawn > 0);
    QVERIFY(QFile::remove(m_main.runs().journal().path()));
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    QCOMPARE(runOnce(manual), RunOutcome::Refreshed);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("已刷新"));
    QCOMPARE(list->topLevelItemCount(), int(std::min<qsizetype>(journal.size() + 1, HistoryWindow::ShownRuns)));
    QCOMPARE(week->drawnRuns(), drawn + 1);
    m_main.control<QAction>("ActionHistory")->trigger();
    QCOMPARE(m_main.get()->findChildren<HistoryWindow *>().size(), 1);
    window->close();
    KTRY_VERIFY(m_main.get()->findChildren<HistoryWindow *>().isEmpty(), 2000);
}

void TestHistory::theLastRunIsToldByItsEndThroughARestart()
{
    // A run that began at 11:59:30 and took a minute ended at 12:00:30: "上次 12:00" while the
    // program runs, and the same after a restart (the history keeps its start and length).
    TestClock::setTimeOfDay(QTime(12, 5, 0));
    const auto restoreClock = qScopeGuard([] { TestClock::restore(); });
    QVERIFY(m_main.open(m_site.config()));
    RunRecord run;
    run.started = QDateTime(Clock::now().date(), QTime(11, 59, 30));
    run.trigger = RunTrigger::Manual;
    run.outcome = RunOutcome::Refreshed;
    run.durationMs = 60000;
    RunJournal(m_main.runs().journal().path()).append(run);
    Q_EMIT m_main.runs().ledger().runEnded(run);
    const QString live = m_main.control<QLabel>("StatusLabel")->text();
    QVERIFY2(live.startsWith(QStringLiteral("上次 12:00 ")), qPrintable(live));
    m_main.restart();
    QVERIFY(m_main.open(m_site.config()));
    m_main.program().start({}, false);
    QCOMPARE(m_main.control<QLabel>("StatusLabel")->text().left(9), live.left(9));
}

void TestHistory::theWeekAtAGlance()
{
    // Thursday 17 December; the daily window 08:30 to 17:30, Monday to Friday.
    const QDate today(2026, 12, 17);
    const auto at = [&](int daysAgo, const QTime &time, RunOutcome outcome) {
        RunRecord r;
        r.started = QDateTime(today.addDays(-daysAgo), time);
        r.trigger = RunTrigger::Scheduled;
        r.outcome = outcome;
        r.durationMs = 800;
        return r;
    };
    const QList<RunRecord> runs { at(7, QTime(9, 0), RunOutcome::Refreshed), // a week ago: not drawn
        at(6, QTime(8, 45), RunOutcome::Refreshed), at(3, QTime(15, 0), RunOutcome::Interrupted),
        at(1, QTime(10, 30), RunOutcome::Offline), at(0, QTime(9, 0), RunOutcome::Refreshed),
        at(0, QTime(12, 0), RunOutcome::LoginRefused) };
    WeekView view;
    view.setToday(today);
    view.setRuns(runs);
    NextRefresh::Window window;
    window.start = QTime(8, 30);
    window.end = QTime(17, 30);
    window.days = RefreshDays::parse(QStringLiteral("1-5")).value();
    view.setSchedule(window, std::nullopt);
    view.resize(700, 300);
    QCOMPARE(view.drawnRuns(), 5);
    const QImage shot = view.grab().toImage();
    const auto pixel = [&](const QPointF &p) { return QColor(shot.pixel(p.toPoint())).rgb() & 0xffffff; };
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const RunRecord &run = runs.at(i);
        const QRectF mark = view.markRect(run);
        const int daysAgo = int(run.started.date().daysTo(today));
        const QRectF row = view.dayRow(daysAgo);
        // At its time across the hours, in its day's row, in its outcome's colour.
        const qreal x = row.left() + row.width() * run.started.time().msecsSinceStartOfDay() / 86400000.0;
        QVERIFY2(qAbs(mark.center().x() - x) < 1.0, qPrintable(QString::number(mark.center().x() - x)));
        QVERIFY(row.contains(mark));
        QCOMPARE(pixel(mark.center()), WeekView::colour(WeekView::kind(run.outcome)).rgb() & 0xffffff);
        // Its tooltip is its row of the list.
        const std::optional<RunRecord> found = view.runAt(mark.center());
        QVERIFY(found && found->started == run.started);
        QHelpEvent help(QEvent::ToolTip, mark.center().toPoint(), view.mapToGlobal(mark.center().toPoint()));
        QCoreApplication::sendEvent(&view, &help);
        QCOMPARE(view.toolTip(), RunWords::row(run, RunWords::Place::Window, today).line());
    }
    QVERIFY(!view.runAt(view.dayRow(2).center()));
    // The daily window shaded on a day that is on; the days off (Saturday, Sunday) shaded
    // apart, whatever the hour.
    const auto across = [&](int daysAgo, const QTime &time) {
        const QRectF row = view.dayRow(daysAgo);
        return QPointF(row.left() + row.width() * time.msecsSinceStartOfDay() / 86400000.0, row.top() + 2);
    };
    QVERIFY(pixel(across(2, QTime(12, 10))) != pixel(across(2, QTime(4, 10))));
    QCOMPARE(pixel(across(4, QTime(12, 10))), pixel(across(4, QTime(4, 10))));
    QVERIFY(pixel(across(4, QTime(4, 10))) != pixel(across(2, QTime(4, 10))));
    // On a dark palette, at twice the pixels: the marks keep their colours where they were,
    // the text and the ground follow the palette.
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x22));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x55));
    view.setPalette(dark);
    view.setAutoFillBackground(true);
    QPixmap sharp(view.size() * 2);
    sharp.setDevicePixelRatio(2);
    view.render(&sharp);
    const QImage twice = sharp.toImage();
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const QPointF centre = view.markRect(runs.at(i)).center() * 2;
        QCOMPARE(QColor(twice.pixel(centre.toPoint())).rgb() & 0xffffff,
            WeekView::colour(WeekView::kind(runs.at(i).outcome)).rgb() & 0xffffff);
    }
    QVERIFY((QColor(twice.pixel((across(2, QTime(4, 10)) * 2).toPoint())).rgb() & 0xffffff)
        != pixel(across(2, QTime(4, 10))));
    // A thousand runs over the week draw, every one of them.
    QList<RunRecord> many;
    for (int i = 0; i < 1000; ++i)
        many << at(6 - i * 7 / 1000, QTime(0, 0).addSecs(i * 86 % 86400), RunOutcome(1 + i % 3));
    view.setRuns(many);
    QCOMPARE(view.drawnRuns(), 1000);
    QVERIFY(!view.grab().isNull());
}

void TestHistory::historyOnTheCommandLine()
{
    // The real program prints the history, running or not, and needs no display.
    QTemporaryDir state;
    RunJournal journal(state.filePath(QStringLiteral("kestrova-refresher/runs.log")));
    for (int i = 0; i < 25; ++i) {
        RunRecord r;
        r.started = QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addSecs(600 * i);
        r.trigger = i == 24 ? RunTrigger::CatchUp : RunTrigger::Scheduled;
        r.outcome = i == 23 ? RunOutcome::TimedOut : RunOutcome::Refreshed;
        r.durationMs = 2500;
        QVERIFY(journal.append(r));
    }
    const auto history = [&](const QStringList &args, const QString &language = QStringLiteral("zh_CN.UTF-8")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        env.insert(QStringLiteral("LANG"), language);
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTROVA_PROGRAM), QStringList { QStringLiteral("--history") } + args);
        p.waitForFinished(10000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    auto [code, out] = history({});
    QCOMPARE(code, 0);
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The runs, then the last 24 hours' sum, as the history window shows it.
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.at(19), RunWords::row(journal.read().last(), RunWords::Place::Terminal).line());
    QVERIFY2(lines.at(19).contains(QStringLiteral("  补刷  已刷新  2.5 秒")), qPrintable(lines.at(19)));
    QVERIFY2(lines.last().startsWith(QStringLiteral("24小时内：")), qPrintable(lines.last()));
    std::tie(code, out) = history({ QStringLiteral("2") });
    lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // A failed run is marked, as in the window.
    QVERIFY2(lines.first().contains(QStringLiteral("  定时  ✗ 超时  2.5 秒")), qPrintable(lines.first()));
    QVERIFY(!lines.at(1).contains(QStringLiteral("✗")));
    // Under another language, English.
    std::tie(code, out) = history({ QStringLiteral("2") }, QStringLiteral("C"));
    lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).contains(QStringLiteral("  scheduled  ✗ timed out  2.5 s")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("  catch-up  refreshed  2.5 s")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("Last 24 hours: ")), qPrintable(lines.at(2)));
}

KESTROVA_TEST_MAIN(TestHistory)
#include "tst_history.moc"
