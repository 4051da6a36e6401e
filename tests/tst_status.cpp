// How refreshing goes, where a tray user looks: after each run the tray icon's tooltip and
// the first line of its menu say when the last run was and how it ended, and when the next
// comes; the main window's short label says the same of the last run; after two failed runs
// in a row the tray icon carries a warning mark, until a run refreshes again. The real main
// window, the real tray, and the stand-in site.

#include "AppIcon.h"
#include "Clock.h"
#include "FittedLabel.h"
#include "LoginGuard.h"
#include "MainWindowFixture.h"
#include "RefreshSchedule.h"
#include "StandInSite.h"
#include "TCoolTrayIcon.h"
#include "TTimer.h"
#include "TestSupport.h"
#include "uvlok.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTimeEdit>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

using Site = StandInSite;

namespace {
const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");
} // namespace

class TestStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void outcomesShowWhereATrayUserLooks();
    void nextRefreshFollowsTheSettings();
    void loginsStoppedAreSaidUntilTheUserActs();
    void wordsThatTimeAloneChangesChangeWithIt();
    void everyStatusFitsTheLabelOrSaysItAll();

private:
    QString toolTip() const { return m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->toolTip(); }
    bool showsWarning() const;

    Site m_site;
    MainWindowFixture m_main;
};

void TestStatus::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    KTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable(), 5000);
    QVERIFY(m_main.open(m_site.config()));
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    // Room for a first run on a loaded machine; one step ends by the watchdog.
    m_main.runs().setTiming({ 300, 8000 });
    // Before any run: nothing to say of the last one, and the next is one interval away.
    QVERIFY2(m_main.control<QLabel>("StatusLabel")->text().startsWith(QStringLiteral("下次刷新 ")),
        qPrintable(m_main.control<QLabel>("StatusLabel")->text()));
    QVERIFY(m_main.control<QAction>("ActionStatus")->text().startsWith(QStringLiteral("尚未刷新，下次刷新 ")));
    // The tray: the window goes there, and the icon stays for the rest of the test.
    QVERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->sendToTray());
    KTRY_VERIFY(m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->isVisible(), 5000);
    QVERIFY(toolTip().startsWith(QStringLiteral("Kestrova排名\n尚未刷新\n下次刷新 ")));
    QVERIFY(!m_main.control<QMenu>("TrayMenu")->actions().first()->isEnabled());
    QCOMPARE(m_main.control<QMenu>("TrayMenu")->actions().first(), m_main.control<QAction>("ActionStatus"));
}

void TestStatus::cleanupTestCase()
{
    m_main.close();
}

void TestStatus::everyStatusFitsTheLabelOrSaysItAll()
{
    // Whatever the label says, at the window's size: all of it, or as much as fits with an
    // ellipsis and the whole in its tooltip; the tray keeps the whole text.
    auto *label = m_main.control<FittedLabel>("StatusLabel");
    QStringList said;
    int cut = 0;
    const auto check = [&](const QString &state) {
        QVERIFY2(!label->text().isEmpty(), qPrintable(state));
        said << label->text();
        if (!label->isCut()) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width(),
                qPrintable(state + QStringLiteral(": ") + label->text()));
            return;
        }
        ++cut;
        QVERIFY2(label->shownText().endsWith(QStringLiteral("…")), qPrintable(label->shownText()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->contentsRect().width());
        // The mouse over it asks the panel it lets the mouse through to.
        const QPoint at = label->geometry().topLeft() + QPoint(2, 2);
        QHelpEvent help(QEvent::ToolTip, at, label->parentWidget()->mapToGlobal(at));
        QCoreApplication::sendEvent(label->parentWidget(), &help);
        QCOMPARE(label->toolTip(), label->text());
        QVERIFY2(toolTip().contains(label->text())
                || m_main.control<QAction>("ActionStatus")->text().contains(label->text().left(6)),
            qPrintable(state));
    };
    // Every outcome of the table, twice (the second one in the trouble spell).
    for (int o = int(RunOutcome::Refreshed); o <= int(RunOutcome::Interrupted); ++o) {
        for (int twice = 0; twice < 2; ++twice) {
            m_main.runs().recordSkipped(RunTrigger::Manual, RunOutcome(o));
            check(RunOutcomes::id(RunOutcome(o)));
        }
    }
    // Logins stopped; paused.
    for (int i = 0; i < 3; ++i)
        m_main.runs().loginGuard().submitted(User, QStringLiteral("wrong"));
    KTRY_VERIFY(label->text().startsWith(QStringLiteral("自动登录已停止")), 2000);
    check(QStringLiteral("logins stopped"));
    m_main.runs().loginGuard().clear();
    m_main.program().schedule().pauseUntil(Clock::now().addSecs(3600));
    KTRY_VERIFY(label->text().startsWith(QStringLiteral("已暂停至")), 2000);
    check(QStringLiteral("paused"));
    m_main.program().schedule().pauseUntil(QDateTime());
    // The longest of the words is cut at this size: the tooltip carries it.
    QVERIFY2(cut > 0, qPrintable(said.join(QLatin1Char('\n'))));
}

bool TestStatus::showsWarning() const
{
    const QImage shown
        = m_main.control<TCoolTrayIcon>("CoolTrayIcon1")->trayIcon()->icon().pixmap(QSize(32, 32)).toImage();
    const QImage plain = AppIcon::application().pixmap(QSize(32, 32)).toImage();
    const QImage warning = AppIcon::withWarning().pixmap(QSize(32, 32)).toImage();
    Q_ASSERT(plain != warning);
    return shown == warning;
}

void TestStatus::outcomesShowWhereATrayUserLooks()
{
    struct Step {
        const char *what;
        std::function<void()> before;
        QString outcome;
        bool warning;
        QString words = {}; // the site's words in answer to the refresh call
    };
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close(); // a port nobody listens on
    const auto logOut = [this] {
        m_main.runs().profile()->cookieStore()->deleteAllCookies();
        TestSupport::wait(100);
    };
    const QList<Step> steps = {
        { "a good run", [] {}, QStringLiteral("已刷新"), false, QStringLiteral("1") },
        { "a wrong password",
            [&] {
                logOut();
                m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
            },
            QStringLiteral("登录被拒"), false },
        { "refused again: the warning", [] {}, QStringLiteral("登录被拒"), true },
        { "the site on a closed port",
            [&] {
                SiteConfig sites = m_site.config();
                sites.hrHost = QStringLiteral("127.0.0.1:%1").arg(closedPort);
                m_main.program().setSites(sites);
            },
            QStringLiteral("网站打不开"), true },
        { "a member page without the refresh script",
            [&] {
                m_main.program().setSites(m_site.config());
                m_main.control<QLineEdit>("ePassword")->setText(Password);
                m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &) {
                    return Site::Response::redirect(QStringLiteral("/member/plain.aspx"));
                });
                m_site.page(Site::Hr, QStringLiteral("/member/plain.aspx"),
                    QStringLiteral("<html><body>no script here</body></html>"));
            },
            QStringLiteral("页面无刷新功能"), true },
        { "a success takes the warning away",
            [&] {
                m_site.installRecruitmentSite(User, Password);
                logOut();
            },
            QStringLiteral("已刷新"), false, QStringLiteral("1") },
    };
    for (const Step &step : steps) {
        step.before();
        const QString before = toolTip();
        QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
        TFweb *window = m_main.opened.value(m_main.opened.size() - 1);
        QVERIFY2(window, step.what);
        QPointer<TFweb> alive(window);
        KTRY_VERIFY(!alive, 20000);
        const QString tip = toolTip();
        const QString time = m_main.program().status().lastText(Clock::now()).section(QLatin1Char(' '), 1, 1);
        QVERIFY2(tip.startsWith(QStringLiteral("Kestrova排名\n上次 %1 %2\n").arg(time, step.outcome)),
            qPrintable(QStringLiteral("%1: %2 (before: %3)").arg(QLatin1String(step.what), tip, before)));
        // The site's own words, where its refresh call was answered, then the next refresh.
        QStringList lines = tip.split(QLatin1Char('\n'));
        QVERIFY2(lines.last().startsWith(QStringLiteral("下次刷新 ")), qPrintable(tip));
        QVERIFY2(lines.size() == 3 + int(!step.words.isEmpty())
                && (step.words.isEmpty() || lines.at(2) == QStringLiteral("网站回复：") + step.words),
            qPrintable(tip));
        QVERIFY2(m_main.control<QAction>("ActionStatus")
                     ->text()
                     .startsWith(QStringLiteral("上次 %1 %2，").arg(time, step.outcome)),
            qPrintable(m_main.control<QAction>("ActionStatus")->text()));
        // The label: the last run and the next refresh, both.
        const QString label = m_main.control<QLabel>("StatusLabel")->text();
        QVERIFY2(label.startsWith(QStringLiteral("上次 %1 %2，下次 ").arg(time, step.outcome)), qPrintable(label));
        QCOMPARE(label.section(QStringLiteral("，"), 1),
            lines.last().replace(QStringLiteral("下次刷新 "), QStringLiteral("下次 ")));
        QVERIFY2(showsWarning() == step.warning, step.what);
    }
    // A window closed by hand says nothing of how refreshing goes.
    const QString tip = toolTip();
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    QPointer<TFweb> byHand = m_main.opened.last();
    KTRY_VERIFY(byHand && byHand->isVisible(), 5000);
    byHand->close();
    KTRY_VERIFY(!byHand, 5000);
    QCOMPARE(toolTip(), tip);

    // A day later (the clock moved on while the program slept), the last run says its day.
    const QString label = m_main.control<QLabel>("StatusLabel")->text();
    TestClock::jump(24 * 3600 * 1000LL);
    const auto restore = qScopeGuard([] { TestClock::restore(); });
    m_main.program().schedule().checkClock();
    QVERIFY2(toolTip().startsWith(QStringLiteral("Kestrova排名\n上次 昨天 ")), qPrintable(toolTip()));
    QCOMPARE(m_main.control<QLabel>("StatusLabel")->text().section(QStringLiteral("，"), 0, 0),
        label.section(QStringLiteral("，"), 0, 0).replace(QStringLiteral("上次 "), QStringLiteral("上次 昨天 ")));
}

void TestStatus::nextRefreshFollowsTheSettings()
{
    // The interval box stops the scheduled refreshes at 0, and the tooltip says so.
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("0"));
    QVERIFY2(toolTip().endsWith(QStringLiteral("\n定时刷新已停止")), qPrintable(toolTip()));
    QVERIFY(m_main.control<QAction>("ActionStatus")->text().endsWith(QStringLiteral("定时刷新已停止")));
    // Back on, inside a window that holds the whole day: the next tick, by the minute.
    m_main.control<QTimeEdit>("DateTimePicker1")->setTime(QTime(0, 0, 0));
    m_main.control<QTimeEdit>("DateTimePicker2")->setTime(QTime(23, 59, 59));
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("30"));
    const QDateTime next = m_main.control<TTimer>("Timer1")->dueAt();
    QVERIFY(qAbs(next.msecsTo(QDateTime::currentDateTime().addSecs(30 * 60))) < 1000);
    const QString expected = next.date() == QDate::currentDate()
        ? QStringLiteral("下次刷新 %1").arg(next.toString(QStringLiteral("HH:mm")))
        : QStringLiteral("下次刷新 明天 %1").arg(next.toString(QStringLiteral("HH:mm")));
    QVERIFY2(toolTip().endsWith(QLatin1Char('\n') + expected), qPrintable(toolTip()));
    // A daily window that contains nothing: no scheduled refresh will come.
    m_main.control<QTimeEdit>("DateTimePicker1")->setTime(QTime(18, 0, 0));
    m_main.control<QTimeEdit>("DateTimePicker2")->setTime(QTime(8, 0, 0));
    QVERIFY2(toolTip().endsWith(QStringLiteral("\n下次刷新 不在时段内")), qPrintable(toolTip()));
}

void TestStatus::loginsStoppedAreSaidUntilTheUserActs()
{
    // The site refused the password three times: until the user acts, the tray and the
    // label say that automatic logins stopped, and what to do.
    const auto restore = qScopeGuard([this] { m_main.runs().loginGuard().clear(); });
    const QString stopped = QStringLiteral("自动登录已停止：请检查口令，或在窗口中登录一次");
    auto *retry = m_main.control<QAction>("ActionRetryLogin");
    for (const char *wayBack : { "retry", "password" }) {
        m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("refused"));
        for (int i = 0; i < LoginGuard::MaxLogins; ++i)
            m_main.runs().loginGuard().submitted(User, QStringLiteral("refused"));
        KTRY_VERIFY(toolTip().endsWith(QLatin1Char('\n') + stopped), 3000);
        QVERIFY2(m_main.control<QAction>("ActionStatus")->text().endsWith(stopped),
            qPrintable(m_main.control<QAction>("ActionStatus")->text()));
        QCOMPARE(m_main.control<QLabel>("StatusLabel")->text(), stopped);
        QVERIFY(retry->isEnabled());
        // 重试登录, or a new password: logins may go out again, and the words say so.
        if (qstrcmp(wayBack, "retry") == 0)
            retry->trigger();
        else
            m_main.control<QLineEdit>("ePassword")->setText(Password);
        KTRY_VERIFY(toolTip().contains(QStringLiteral("下次刷新")), 3000);
        QVERIFY(!m_main.control<QLabel>("StatusLabel")->text().contains(QStringLiteral("停止")));
        QVERIFY(!retry->isEnabled());
    }
}

void TestStatus::wordsThatTimeAloneChangesChangeWithIt()
{
    // Nothing else happens: the words change at the moment they stop being true.
    RefreshSchedule &schedule = m_main.program().schedule();
    m_main.control<QTimeEdit>("DateTimePicker1")->setTime(QTime(0, 0, 0));
    m_main.control<QTimeEdit>("DateTimePicker2")->setTime(QTime(23, 59, 59));
    // A pause that runs out.
    schedule.pauseUntil(Clock::now().addMSecs(1500));
    QVERIFY2(toolTip().contains(QStringLiteral("\n已暂停至 ")), qPrintable(toolTip()));
    KTRY_VERIFY(toolTip().contains(QStringLiteral("\n下次刷新 ")), 10000);
    // Midnight: tomorrow's refresh becomes today's.
    TestClock::setTimeOfDay(QTime(23, 59, 58));
    const auto restore = qScopeGuard([] { TestClock::restore(); });
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("0"));
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("29"));
    QVERIFY2(toolTip().endsWith(QStringLiteral("\n下次刷新 明天 00:28")), qPrintable(toolTip()));
    KTRY_VERIFY(toolTip().endsWith(QStringLiteral("\n下次刷新 00:28")), 10000);
}

KESTROVA_TEST_MAIN(TestStatus)
#include "tst_status.moc"
