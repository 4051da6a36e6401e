// The page automation against the stand-in site: log in when the site asks, refresh on
// the member page, close soon after; and what happens when the site is not as expected.

#include "Clock.h"
#include "DomScripts.h"
#include "MainWindowFixture.h"
#include "SecretForms.h"
#include "StandInSite.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "WebProfile.h"
#include "support/ReadmeNumbers.h"
#include "uvlok.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

using Site = StandInSite;

namespace {
const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");

// One way the site can look, and what a refresh run must make of it.
// What a row sets up on the site and in the window before its run.
struct SiteSetup {
    StandInSite &site;
    MainWindowFixture &main;
    static QString page(const QString &head, const QString &body)
    {
        return QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(head, body);
    }
    // The start page sends to `location`; with `loggedInToMember`, a logged-in session starts
    // at the member page instead. Pages reached without a login: the handler answers whoever
    // asks.
    void startAt(const QString &location, bool loggedInToMember = false)
    {
        site.route(StandInSite::Hr, QStringLiteral("/"), [location, loggedInToMember](const StandInSite::Request &r) {
            return StandInSite::Response::redirect(
                loggedInToMember && !r.sessionUser.isEmpty() ? QStringLiteral("/member/Default.aspx") : location);
        });
        site.setRefreshAnswer(StandInSite::RefreshAnswer::Anyone);
    }
};

// The shapes of a site that refuses: "plain" sends its login page back, "banner" also holds
// a frame of its own on the login page, "failpage" answers a refusal with a page of its own
// elsewhere.
void installRefusingShape(StandInSite &site, const QString &shape)
{
    site.setLoginBanner(shape == QLatin1String("banner"));
    site.setRefusalPageElsewhere(shape == QLatin1String("failpage"));
}

struct SiteVariant {
    void (*setup)(SiteSetup &) = nullptr;
    int logins = 0;
    bool loginHadUser = false; // of the first login
    int refreshes = 0;
    bool byWatchdog = false;
    // The watchdog of a row that it ends: what the row checks (the page in, the boxes read)
    // comes before it, with room for a loaded machine. The others have 10 s (it never ends
    // them when they pass).
    int watchdogMs = 6000;
    bool atOnce = false; // closed as soon as the error page came
    const char *userField = ""; // value left in the page, "" when not checked
    const char *passwordField = "";
    RunOutcome outcome = RunOutcome::Refreshed;
    void (*check)(SiteSetup &) = nullptr; // what else the row checks once the run is over
};
} // namespace
Q_DECLARE_METATYPE(SiteVariant)
Q_DECLARE_METATYPE(QList<RunOutcome>)
Q_DECLARE_METATYPE(RunOutcome)

// What the desktop was handed to open.
class DesktopOpens : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

class TestAutomation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void oneManualRefreshDoesTheWholeJob_data();
    void oneManualRefreshDoesTheWholeJob();
    void alreadyLoggedInRefreshesOnTheFirstPage();
    void siteVariants_data();
    void siteVariants();
    void loginForms_data();
    void loginForms();
    void theEngineSpeaksChinese();
    void truthfulRuns_data();
    void truthfulRuns();
    void aRefusedPasswordStopsUntilTheUserActs();
    void aWrongPasswordGoesOutThreeTimesInAll_data();
    void aWrongPasswordGoesOutThreeTimesInAll();
    void aLoginInFlightIsWaitedFor();
    void aHostWithNonAsciiLettersLogsIn();
    void theAccountGoesNowhereElse_data();
    void theAccountGoesNowhereElse();
    void anAnswerQuotingThePasswordKeepsNoneOfIt();
    void anotherAccountIsANewLogin();
    void aHostThatDoesNotReadOpensNothing();
    void whatASiteStoresStaysWithinItsQuota_data();
    void whatASiteStoresStaysWithinItsQuota();

private:
    // A run as the fixture follows it, and the site's clock when its window opened.
    struct Run : MainWindowFixture::Run {
        qint64 siteMsAtOpen = 0;
    };
    void openWindow(Run &run);
    void waitClosed(Run &run, int timeoutMs);
    // The run goes on in played time: whenever its window and the site have nothing in
    // hand (no script of the program's to answer, no page or frame loading and no answer
    // the site holds back, unless `siteHolds` says that a held answer is the row's point,
    // and no request reaching the site for a tenth of a second), the clock moves on to the
    // program's next timer, until `done` (by default: the window closed) or `boundMs` were
    // played.
    void playUntil(Run &run, int boundMs, const std::function<bool()> &done, bool siteHolds = false);
    void playUntilClosed(Run &run, int boundMs, bool siteHolds = false)
    {
        playUntil(
            run, boundMs, [&run] { return run.closedAtMs >= 0; }, siteHolds);
    }
    // Nothing of the run's is due before its watchdog.
    static bool onlyTheWatchdogLeft(const Run &run);
    // What the site was asked for during the run, for a failure's message.
    QString siteLog(const Run &run) const;
    QString fieldValue(TFweb *window, const QString &name);

    Site m_site;
    MainWindowFixture m_main;
};

void TestAutomation::initTestCase()
{
    QVERIFY(m_site.start());
}

void TestAutomation::init()
{
    m_site.installRecruitmentSite(User, Password);
    m_site.clearRecords();
    QVERIFY(m_main.open(m_site.config()));
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
}

void TestAutomation::cleanup()
{
    m_main.close();
    m_main.runs().loginGuard().clear();
    m_site.setLoginDelay(0);
    m_site.setLoginStatus(0);
    m_site.setCommonScript(false);
    m_site.setAfterLogin(Site::AfterLogin::Member);
    m_site.setRefreshAnswer(Site::RefreshAnswer::Normal);
    m_site.setRefreshThrows(false);
    m_site.setHangingPicture(Site::Hanging::Nowhere);
    installRefusingShape(m_site, QStringLiteral("plain"));
    // Every case starts logged out.
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    TestSupport::wait(200);
}

void TestAutomation::openWindow(Run &run)
{
    run.siteMsAtOpen = m_site.elapsedMs();
    QVERIFY(m_main.follow(run));
}

void TestAutomation::waitClosed(Run &run, int timeoutMs)
{
    QVERIFY(m_main.waitClosed(run, timeoutMs));
}

void TestAutomation::playUntil(Run &run, int boundMs, const std::function<bool()> &done, bool siteHolds)
{
    const qint64 bound = Clock::steadyMs() + boundMs;
    const auto idle = [&] {
        return run.window && !run.window->WebBrowser1->isScripting()
            && (siteHolds || (!run.window->WebBrowser1->isLoading() && m_site.delayedAnswers() == 0));
    };
    const auto quiet = [&] {
        if (!idle())
            return false;
        const qsizetype asked = m_site.requests().size();
        TestSupport::wait(100);
        return idle() && m_site.requests().size() == asked;
    };
    while (!done()) {
        QVERIFY2(TestSupport::waitUntil([&] { return done() || run.closedAtMs >= 0 || quiet(); }, 20000),
            "the window kept busy");
        if (done() || run.closedAtMs >= 0)
            break;
        const std::optional<qint64> due = TTimer::earliestDue();
        QVERIFY2(due && *due <= bound, qPrintable(siteLog(run)));
        TestClock::advance(std::max<qint64>(*due - Clock::steadyMs(), 0));
        QCoreApplication::processEvents();
    }
}

bool TestAutomation::onlyTheWatchdogLeft(const Run &run)
{
    if (!run.window)
        return false;
    const int watchdog = run.window->Timer2->remainingTime();
    const QList<TTimer *> timers = run.window->findChildren<TTimer *>();
    return std::none_of(timers.begin(), timers.end(),
        [watchdog](const TTimer *timer) { return timer->isCounting() && timer->remainingTime() < watchdog; });
}

QString TestAutomation::siteLog(const Run &run) const
{
    QStringList lines { QStringLiteral("window closed at %1 ms; the site was asked:").arg(run.closedAtMs) };
    for (const Site::Request &request : m_site.requests()) {
        if (request.atMs >= run.siteMsAtOpen)
            lines << QStringLiteral("  %1 ms %2 %3")
                         .arg(request.atMs - run.siteMsAtOpen)
                         .arg(QString::fromLatin1(request.method), request.path);
    }
    return lines.join(QLatin1Char('\n'));
}

QString TestAutomation::fieldValue(TFweb *window, const QString &name)
{
    return TestSupport::evaluate(window->WebBrowser1,
        QStringLiteral("(function(){ var e = document.getElementsByName(%1)[0]; return e ? e.value : '<none>'; })()")
            .arg(QStringLiteral("'") + name + QStringLiteral("'")))
        .toString();
}

void TestAutomation::oneManualRefreshDoesTheWholeJob_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("closeAfterScriptMs");

    // The wait after the script is a bound (its 10 s are pinned by the placement test): a
    // run whose answer came ends long before it.
    QTest::newRow("plain") << User << Password << 20000;
    QTest::newRow("quotes and backslash") << QStringLiteral("o'neil\"x") << QStringLiteral("a\\b'c\"d\\") << 20000;
    QTest::newRow("script end") << QStringLiteral("</script><b>")
                                << QStringLiteral("</script><script>alert(1)</script>") << 20000;
    QTest::newRow("chinese") << QStringLiteral("张三") << QStringLiteral("密码口令") << 20000;
    QTest::newRow("emoji and separators") << QStringLiteral("u😀") << QStringLiteral("p\u2028🔑${x}") << 20000;
}

void TestAutomation::oneManualRefreshDoesTheWholeJob()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, closeAfterScriptMs);

    m_site.installRecruitmentSite(user, password);
    m_main.control<QLineEdit>("eUser")->setText(user);
    m_main.control<QLineEdit>("ePassword")->setText(password);
    m_main.runs().setTiming({ closeAfterScriptMs, 60000 });

    Run run;
    openWindow(run);
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    const qint64 refreshedAt = run.elapsed();
    QCOMPARE(m_site.logins().size(), 1);
    const Site::Login login = m_site.logins().first();
    QCOMPARE(login.user, user);
    QCOMPARE(login.password, password);
    QVERIFY(login.clicked && login.accepted);
    const Site::Refresh refresh = m_site.refreshes().first();
    QCOMPARE(refresh.user, user); // from the logged-in session
    QCOMPARE(refresh.query, QStringLiteral("method=ref"));

    waitClosed(run, closeAfterScriptMs + 5000);
    QCOMPARE(run.scriptResults.value(0), true);
    // Closed on its facts (the answer judged, the login proved), not by the bound.
    const qint64 afterScript = run.closedAtMs - run.scriptRunsAtMs.first();
    QVERIFY2(afterScript < closeAfterScriptMs - 50, qPrintable(QString::number(afterScript)));
    qDebug("closed %lld ms after the site took the refresh", run.closedAtMs - refreshedAt);
    QCOMPARE(m_site.refreshes().size(), 1);
    QCOMPARE(run.outcome, RunOutcome::Refreshed);
    // The login was proved by the start page once more, which got no refresh of its own.
    QCOMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 2);
    QCOMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/member/Default.aspx")).size(), 2);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);
}

void TestAutomation::alreadyLoggedInRefreshesOnTheFirstPage()
{
    m_main.runs().setTiming({ 20000, 60000 });
    Run first;
    openWindow(first);
    waitClosed(first, 15000);
    QCOMPARE(m_site.logins().size(), 1);
    m_site.clearRecords();

    // The session cookie carries over to the next window: no login page at all.
    Run second;
    openWindow(second);
    waitClosed(second, 15000);
    QCOMPARE(m_site.logins().size(), 0);
    QCOMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/cLogin.aspx")).size(), 0);
    QCOMPARE(m_site.refreshes().size(), 1);
    QCOMPARE(m_site.refreshes().first().user, User);
    QCOMPARE(second.scriptResults, QList<bool> { true });
    QCOMPARE(second.outcome, RunOutcome::Refreshed);
    // Closed once the answer was judged, not by the wait after the script.
    const qint64 afterScript = second.closedAtMs - second.scriptRunsAtMs.first();
    QVERIFY2(afterScript < 20000 - 50, qPrintable(QString::number(afterScript)));
}

void TestAutomation::siteVariants_data()
{
    QTest::addColumn<SiteVariant>("row");
    const QList<QPair<const char *, SiteVariant>> rows = {
        // The site's server takes its paths in any letter case, and so does the run.
        { "login marker in lower case",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/clogin.aspx"), true);
                        s.site.page(Site::Hr, QStringLiteral("/clogin.aspx"),
                            SiteSetup::page(Site::memberScript(), Site::loginForm()));
                    },
                .logins = 1,
                .loginHadUser = true,
                .refreshes = 1 } },
        { "login marker in the query",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/Default.aspx?from=cLogin"), true);
                        s.site.page(Site::Hr, QStringLiteral("/Default.aspx"), SiteSetup::page({}, Site::loginForm()));
                    },
                .logins = 1,
                .loginHadUser = true,
                .refreshes = 1 } },
        // The site answers a form without "u" with its full login page: a refusal, and one
        // post is all a run sends.
        // A missing element is waited for a while (a form built late), then passed over.
        { "login page without u",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/form/cLogin.aspx"));
                        s.site.page(Site::Hr, QStringLiteral("/form/cLogin.aspx"),
                            SiteSetup::page({}, Site::loginForm(false, true)));
                    },
                .logins = 1,
                .watchdogMs = 14000,
                .atOnce = true,
                .outcome = RunOutcome::LoginRefused } },
        { "login page without ImageButton1: no post, the form could not be sent",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/form/cLogin.aspx"));
                        s.site.page(Site::Hr, QStringLiteral("/form/cLogin.aspx"),
                            SiteSetup::page({}, Site::loginForm(true, false)));
                    },
                .byWatchdog = true,
                .watchdogMs = 9000,
                .userField = "member01",
                .passwordField = "pass-word",
                .outcome = RunOutcome::FormIncomplete } },
        // Nothing can answer a refresh that could not run: the run ends at once.
        { "member page without AjaxMethod",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/member/plain.aspx"));
                        s.site.page(Site::Hr, QStringLiteral("/member/plain.aspx"),
                            SiteSetup::page({}, QStringLiteral("no script here")));
                    },
                .atOnce = true,
                .outcome = RunOutcome::NoRefreshFunction } },
        // Frames never run the refresh script: the top-level page does, once.
        { "member page with two frames",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/member/frames.aspx"));
                        s.site.page(Site::Hr, QStringLiteral("/member/frames.aspx"),
                            SiteSetup::page(Site::memberScript(),
                                QStringLiteral("<iframe src=\"/member/left.aspx\"></iframe><iframe "
                                               "src=\"/member/right.aspx\"></iframe>")));
                        s.site.page(
                            Site::Hr, QStringLiteral("/member/left.aspx"), SiteSetup::page({}, QStringLiteral("left")));
                        s.site.page(Site::Hr, QStringLiteral("/member/right.aspx"),
                            SiteSetup::page({}, QStringLiteral("right")));
                    },
                .refreshes = 1 } },
        { "login page with two login frames: one submission",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(QStringLiteral("/form/cLogin.aspx"), true);
                        s.site.page(Site::Hr, QStringLiteral("/form/cLogin.aspx"),
                            SiteSetup::page({},
                                Site::loginForm()
                                    + QStringLiteral("<iframe src=\"/form/cLoginTop.aspx\"></iframe>"
                                                     "<iframe src=\"/form/cLoginSide.aspx\"></iframe>")));
                        s.site.page(Site::Hr, QStringLiteral("/form/cLoginTop.aspx"),
                            SiteSetup::page({}, QStringLiteral("top")));
                        s.site.page(Site::Hr, QStringLiteral("/form/cLoginSide.aspx"),
                            SiteSetup::page({}, QStringLiteral("side")));
                    },
                .logins = 1,
                .loginHadUser = true,
                .refreshes = 1 } },
        // A blank login is a failed login to the site: none goes out.
        { "empty boxes",
            { .setup =
                    [](SiteSetup &s) {
                        s.main.control<QLineEdit>("eUser")->clear();
                        s.main.control<QLineEdit>("ePassword")->clear();
                    },
                .byWatchdog = true,
                .outcome = RunOutcome::AccountEmpty } },
        { "empty password box",
            { .setup = [](SiteSetup &s) { s.main.control<QLineEdit>("ePassword")->clear(); },
                .byWatchdog = true,
                .outcome = RunOutcome::AccountEmpty } },
        { "training channel",
            { .setup = [](SiteSetup &s) { s.main.control<QCheckBox>("CheckBox2")->setChecked(true); },
                .refreshes = 1,
                // Refreshed on the training channel's host alone.
                .check =
                    [](SiteSetup &s) {
                        QCOMPARE(s.site.refreshes().first().host, Site::Main);
                        QCOMPARE(s.site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 0);
                    } } },
        // One post per run: the login page that comes back is the refusal, known at once.
        { "refused login ends the run at once",
            { .setup =
                    [](SiteSetup &s) {
                        s.main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
                    },
                .logins = 1,
                .loginHadUser = true,
                .atOnce = true,
                .outcome = RunOutcome::LoginRefused } },
        { "refused login, a frame on the login page",
            { .setup =
                    [](SiteSetup &s) {
                        installRefusingShape(s.site, QStringLiteral("banner"));
                        s.main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
                    },
                .logins = 1,
                .loginHadUser = true,
                .atOnce = true,
                .outcome = RunOutcome::LoginRefused } },
        // The site's own refusal page, neither the login page nor a member page: the start
        // page once more asks for a login.
        { "refused login answered by a page elsewhere",
            { .setup =
                    [](SiteSetup &s) {
                        installRefusingShape(s.site, QStringLiteral("failpage"));
                        s.main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
                    },
                .logins = 1,
                .loginHadUser = true,
                .atOnce = true,
                .outcome = RunOutcome::LoginRefused } },
        // An error page is not the site: no script runs on it, and the window goes at once.
        { "site answers 503",
            { .setup =
                    [](SiteSetup &s) {
                        // A maintenance page that even carries the refresh function.
                        s.site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &) {
                            Site::Response busy = Site::Response::html(
                                SiteSetup::page(Site::memberScript(), QStringLiteral("maintenance")));
                            busy.status = 503;
                            return busy;
                        });
                    },
                .atOnce = true,
                .outcome = RunOutcome::SiteUnreachable } },
        { "500 after login",
            { .setup = [](SiteSetup &s) { s.site.setLoginStatus(500); },
                .logins = 1,
                .loginHadUser = true,
                .atOnce = true,
                .outcome = RunOutcome::SiteUnreachable } },
        { "site unreachable",
            { .setup =
                    [](SiteSetup &s) {
                        // A port nobody listens on: the connection is refused.
                        QTcpServer closed;
                        QVERIFY(closed.listen(QHostAddress::LocalHost));
                        SiteConfig sites = s.site.config();
                        sites.hrHost = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
                        closed.close();
                        QVERIFY(s.main.open(sites));
                        s.main.control<QLineEdit>("eUser")->setText(User);
                        s.main.control<QLineEdit>("ePassword")->setText(Password);
                    },
                .atOnce = true,
                .outcome = RunOutcome::SiteUnreachable } },
        { "login page on a foreign host",
            { .setup =
                    [](SiteSetup &s) {
                        s.startAt(s.site.url(Site::Foreign, QStringLiteral("/cLogin.aspx")).toString());
                        s.site.page(
                            Site::Foreign, QStringLiteral("/cLogin.aspx"), SiteSetup::page({}, Site::loginForm()));
                    },
                .byWatchdog = true,
                .watchdogMs = 9000,
                .userField = "<empty>",
                .passwordField = "<empty>",
                .outcome = RunOutcome::SiteUnreachable,
                .check =
                    [](SiteSetup &s) {
                        QCOMPARE(s.site.requestsTo(Site::Foreign, QStringLiteral("/cLogin.aspx")).size(), 1);
                    } } },
    };
    for (const auto &[name, row] : rows)
        QTest::newRow(name) << row;
}

void TestAutomation::siteVariants()
{
    QFETCH(SiteVariant, row);
    if (row.setup) {
        SiteSetup setup { m_site, m_main };
        row.setup(setup);
    }

    const int watchdogMs = row.byWatchdog || row.watchdogMs != 6000 ? row.watchdogMs : 10000;
    // The wait after the script as long as the watchdog: a run that ends before it ended
    // on its facts.
    m_main.runs().setTiming({ watchdogMs, watchdogMs });
    Run run;
    openWindow(run);
    const QString userField = QString::fromUtf8(row.userField);
    const QString passwordField = QString::fromUtf8(row.passwordField);
    if (!userField.isEmpty() || !passwordField.isEmpty()) {
        // The login page in, then time for the window's steps on it (a missing element is
        // waited for first).
        KTRY_VERIFY(run.window && fieldValue(run.window, QStringLiteral("p")) != QLatin1String("<none>"), watchdogMs);
        const auto expect = [](const QString &v) { return v == QLatin1String("<empty>") ? QString() : v; };
        if (!expect(passwordField).isEmpty())
            KTRY_VERIFY(
                !run.window || fieldValue(run.window, QStringLiteral("p")) == expect(passwordField), watchdogMs);
        else
            playUntil(run, watchdogMs, [&run] { return onlyTheWatchdogLeft(run); });
        QVERIFY(run.window);
        QCOMPARE(fieldValue(run.window, QStringLiteral("u")), expect(userField));
        QCOMPARE(fieldValue(run.window, QStringLiteral("p")), expect(passwordField));
    }
    // The watchdog's rows, and those whose form is waited for, in played time.
    if (row.byWatchdog || row.watchdogMs != 6000)
        playUntilClosed(run, watchdogMs + 1000);
    else
        waitClosed(run, watchdogMs + 3000);

    QVERIFY2(run.outcome == row.outcome,
        qPrintable(QStringLiteral("outcome %1, expected %2; %3")
                       .arg(int(run.outcome))
                       .arg(int(row.outcome))
                       .arg(siteLog(run))));
    if (row.atOnce) {
        // Well before the watchdog, with room for a slow start when tests run side by side.
        QVERIFY2(run.closedAtMs < watchdogMs / 2, qPrintable(QString::number(run.closedAtMs)));
        QVERIFY(!run.scriptResults.contains(true));
    } else if (row.byWatchdog) {
        QVERIFY2(run.closedAtMs >= watchdogMs - 50, qPrintable(QString::number(run.closedAtMs)));
        QVERIFY(!run.scriptResults.contains(true));
    } else {
        QVERIFY(!run.scriptRunsAtMs.isEmpty());
        QCOMPARE(run.scriptRunsAtMs.size(), 1); // one refresh a run
        QVERIFY2(run.closedAtMs < watchdogMs - 50, qPrintable(QString::number(run.closedAtMs)));
    }
    QCOMPARE(m_site.logins().size(), row.logins);
    if (!m_site.logins().isEmpty())
        QCOMPARE(m_site.logins().first().hadUserField, row.loginHadUser);
    for (const Site::Login &login : m_site.logins()) {
        QVERIFY(login.clicked);
        QCOMPARE(login.password, m_main.control<QLineEdit>("ePassword")->text());
        if (login.hadUserField)
            QCOMPARE(login.user, m_main.control<QLineEdit>("eUser")->text());
    }
    QCOMPARE(m_site.refreshes().size(), row.refreshes);
    if (row.check) {
        SiteSetup setup { m_site, m_main };
        row.check(setup);
    }
}

void TestAutomation::loginForms_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("posts"); // what the site received, and what the budget counted
    QTest::addColumn<RunOutcome>("outcome");
    QTest::addColumn<bool>("typed"); // the account was typed into the page

    using O = RunOutcome;
    // The account goes only to the site, whatever the login page's form says.
    QTest::newRow("the form's action on a foreign host") << "foreignaction" << 0 << O::FormElsewhere << false;
    QTest::newRow("the button's formaction on a foreign host") << "foreignbutton" << 0 << O::FormElsewhere << true;
    QTest::newRow("the page's script sends the form elsewhere") << "foreignsubmit" << 0 << O::FormElsewhere << true;
    // Forms real sites build: late, or in a frame of their own.
    QTest::newRow("a form the page builds 500 ms after its load") << "late" << 1 << O::Refreshed << true;
    QTest::newRow("a form in a frame of the site") << "frame" << 1 << O::Refreshed << true;
    QTest::newRow("the fields in a frame of a foreign host") << "foreignframe" << 0 << O::FormIncomplete << false;
    // A form the program cannot complete is not sent, and costs nothing.
    QTest::newRow("a required field the program does not fill") << "captcha" << 0 << O::FormIncomplete << true;
    // A code box for a person is named as such, required or not; the run ends at once.
    QTest::newRow("a required code box beside a picture") << "codepicture" << 0 << O::CaptchaWanted << false;
    QTest::newRow("a box named vcode") << "vcode" << 0 << O::CaptchaWanted << false;
    QTest::newRow("a box labelled 验证码") << "codelabel" << 0 << O::CaptchaWanted << false;
    QTest::newRow("a button that sends nothing") << "inert" << 0 << O::FormIncomplete << true;
}

void TestAutomation::loginForms()
{
    QFETCH(QString, shape);
    QFETCH(int, posts);
    QFETCH(RunOutcome, outcome);
    QFETCH(bool, typed);

    const QString foreignLogin = m_site.url(Site::Foreign, QStringLiteral("/Login/cLogin.aspx")).toString();
    const auto loginPage = [&](const QString &body) {
        m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &r) {
            return Site::Response::redirect(
                r.sessionUser.isEmpty() ? QStringLiteral("/form/cLogin.aspx") : QStringLiteral("/member/Default.aspx"));
        });
        m_site.page(Site::Hr, QStringLiteral("/form/cLogin.aspx"),
            QStringLiteral("<html><head><title>login</title></head><body>%1</body></html>").arg(body));
    };
    QString form = Site::loginForm();
    if (shape == QLatin1String("foreignaction")) {
        loginPage(
            form.replace(QStringLiteral("action=\"/cLogin.aspx\""), QStringLiteral("action=\"%1\"").arg(foreignLogin)));
    } else if (shape == QLatin1String("foreignbutton")) {
        loginPage(form.replace(QStringLiteral("id=\"ImageButton1\""),
            QStringLiteral("id=\"ImageButton1\" formaction=\"%1\"").arg(foreignLogin)));
    } else if (shape == QLatin1String("foreignsubmit")) {
        loginPage(form
            + QStringLiteral("<script>document.getElementById('form1').addEventListener('submit', "
                             "function () { this.action = %1; });</script>")
                  .arg(QStringLiteral("'") + foreignLogin + QStringLiteral("'")));
    } else if (shape == QLatin1String("late")) {
        loginPage(QStringLiteral("<div id=\"place\"></div><script>window.addEventListener('load', function () {"
                                 " setTimeout(function () { document.getElementById('place').innerHTML = %1; }, 500);"
                                 " });</script>")
                      .arg(QString::fromUtf8(QJsonDocument(QJsonArray { form }).toJson(QJsonDocument::Compact))
                               .mid(1)
                               .chopped(1)));
    } else if (shape == QLatin1String("frame")) {
        loginPage(QStringLiteral("<iframe src=\"/form/inner.aspx\" width=\"400\" height=\"200\"></iframe>"));
        m_site.page(Site::Hr, QStringLiteral("/form/inner.aspx"),
            QStringLiteral("<html><body>%1</body></html>")
                .arg(QString(form).replace(QStringLiteral("<form "), QStringLiteral("<form target=\"_top\" "))));
    } else if (shape == QLatin1String("foreignframe")) {
        loginPage(QStringLiteral("<iframe src=\"%1\"></iframe>").arg(foreignLogin));
        m_site.page(Site::Foreign, QStringLiteral("/Login/cLogin.aspx"),
            QStringLiteral("<html><body>%1</body></html>").arg(form));
    } else if (shape == QLatin1String("captcha")) {
        loginPage(
            QString(form).replace(QStringLiteral("</form>"), QStringLiteral("<input name=\"v\" required></form>")));
    } else if (shape == QLatin1String("codepicture")) {
        loginPage(QString(form).replace(QStringLiteral("</form>"),
            QStringLiteral("<span><img src=\"/code.gif\" alt=\"\"><input name=\"v\" required></span></form>")));
    } else if (shape == QLatin1String("vcode")) {
        loginPage(QString(form).replace(QStringLiteral("</form>"), QStringLiteral("<input name=\"vcode\"></form>")));
    } else if (shape == QLatin1String("codelabel")) {
        loginPage(QString(form).replace(QStringLiteral("</form>"),
            QStringLiteral("<label for=\"c1\">验证码</label><input id=\"c1\" name=\"c1\"></form>")));
    } else if (shape == QLatin1String("inert")) {
        loginPage(QString(form).replace(QStringLiteral("type=\"image\""), QStringLiteral("type=\"button\"")));
    }
    m_site.clearRecords();
    m_main.runs().setTiming({ 1500, 12000 });
    Run run;
    openWindow(run);
    // What the page holds once the window is done with it.
    QString typedPassword;
    if (typed) {
        KTRY_VERIFY(!run.window
                || !(typedPassword = TestSupport::evaluate(run.window->WebBrowser1,
                         QStringLiteral("(function(){ var f = document.getElementsByName('p')[0] || "
                                        "(frames[0] && frames[0].document.getElementsByName('p')[0]);"
                                        " return f ? f.value : ''; })()"))
                                         .toString())
                        .isEmpty(),
            10000);
    }
    // A form that cannot be sent is left to the watchdog: in played time.
    if (outcome == RunOutcome::FormIncomplete)
        playUntilClosed(run, 13000);
    else
        waitClosed(run, 16000);
    QVERIFY2(run.outcome == outcome,
        qPrintable(QStringLiteral("%1, expected %2; %3")
                       .arg(RunOutcomes::text(run.outcome), RunOutcomes::text(outcome), siteLog(run))));
    QCOMPARE(int(m_site.logins().size()), posts);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), posts > 0 && outcome != RunOutcome::Refreshed ? posts : 0);
    if (typed && posts == 0 && outcome != RunOutcome::FormElsewhere)
        QCOMPARE(typedPassword, Password);
    // No listener but the site's own received anything of the account.
    for (const Site::Request &r : m_site.requests()) {
        if (r.host != Site::Hr)
            QVERIFY2(r.method == "GET" && !r.form.contains(QStringLiteral("p")), qPrintable(r.path));
    }
    QCOMPARE(m_site.requestsTo(Site::Foreign, QStringLiteral("/Login/cLogin.aspx")).size(),
        shape == QLatin1String("foreignframe") ? 1 : 0);
    // The history says why.
    QCOMPARE(m_main.runs().journal().read().last().outcome, outcome);
}

void TestAutomation::theEngineSpeaksChinese()
{
    // Its own texts, whatever the locale (this test runs in C), and the pages it asks for.
    m_site.page(Site::Hr, QStringLiteral("/"),
        QStringLiteral("<html><body><form><input name=\"v\" required></form><p>member</p></body></html>"));
    m_site.clearRecords();
    m_main.runs().setTiming({ 1500, 12000 });
    Run run;
    openWindow(run);
    KTRY_VERIFY(!run.scriptResults.isEmpty(), 10000);
    QVERIFY(run.window);
    QCOMPARE(TestSupport::evaluate(
                 run.window->WebBrowser1, QStringLiteral("document.getElementsByName('v')[0].validationMessage"))
                 .toString(),
        QStringLiteral("请填写此字段。"));
    const QByteArray language
        = m_site.requestsTo(Site::Hr, QStringLiteral("/")).value(0).headers.value("accept-language");
    QVERIFY2(language.startsWith("zh-CN"), language.constData());
}

void TestAutomation::truthfulRuns_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("posts"); // the login posts the site received in all
    QTest::addColumn<QList<RunOutcome>>("outcomes"); // of the runs in turn; the last repeats
    QTest::addColumn<QString>("words"); // what the first run's history line holds of the answer
    QTest::addColumn<bool>("stopped"); // automatic logins stopped at the end

    using O = RunOutcome;
    const QList<O> refusedThenStopped { O::LoginRefused, O::LoginRefused, O::LoginRefused, O::LoginsStopped };
    // Shapes that refuse the account in some way: three posts in all, then none until the
    // user acts; never 已刷新, whatever the refusal page's script does.
    QTest::newRow("a refusal page with the common script")
        << "refusal" << 5 << 3 << refusedThenStopped << "login" << true;
    QTest::newRow("a second-factor page with the common script")
        << "sms" << 5 << 3 << refusedThenStopped << "短信验证 验证码已发送到您的手机" << true;
    // The site keeps the login and sends every page of it to the new password's page: one
    // post, then the runs ride on the session, with the site's words.
    QTest::newRow("a password-expired page with the common script")
        << "expired" << 5 << 1 << QList<O> { O::RefreshRefused } << "修改密码 密码已过期，请修改密码" << false;
    QTest::newRow("a password-expired page without it")
        << "expiredplain" << 2 << 1 << QList<O> { O::NoRefreshFunction } << "" << false;
    // A good login with a bad page is never 登录被拒; later runs ride on the kept login.
    QTest::newRow("a refresh that throws after a good login")
        << "throws" << 2 << 1 << QList<O> { O::NoRefreshFunction } << "" << false;
    // The refresh call's answer decides.
    // An answer that says no is no refresh; sent to the login page right after a login the
    // site kept, no more logins go out until the user acts; a later run that meets it logs
    // in afresh, and so meets the stop.
    QTest::newRow("answered 200 \"请先登录\": the site's words shown")
        << "pleaselogin" << 3 << 1 << QList<O> { O::RefusedAfterLogin, O::LoginLapsed, O::LoginsStopped } << "请先登录"
        << true;
    QTest::newRow("sent to the login page")
        << "tologin" << 3 << 1 << QList<O> { O::RefusedAfterLogin, O::LoginLapsed, O::LoginsStopped } << "login"
        << true;
    QTest::newRow("500") << "500" << 1 << 1 << QList<O> { O::RefreshRefused } << "HTTP 500 Server Error" << false;
    QTest::newRow("answered only after 20 s") << "slow" << 1 << 1 << QList<O> { O::RefreshUnanswered } << "" << false;
    // A picture that never comes holds no run back.
    QTest::newRow("a hanging picture on the member page")
        << "hangmember" << 2 << 1 << QList<O> { O::Refreshed } << "1" << false;
    QTest::newRow("a hanging picture on the login page")
        << "hanglogin" << 1 << 1 << QList<O> { O::Refreshed } << "1" << false;
    // A site whose refresh goes through a script tag: its answer is what `ref` got.
    QTest::newRow("a refresh answered through a script tag (JSONP)")
        << "jsonp" << 2 << 1 << QList<O> { O::Refreshed } << "ok" << false;
    QTest::newRow("a refresh loop between two pages")
        << "loop" << 1 << 0 << QList<O> { O::KeptRedirecting } << "" << false;
    // An address for another program opens nothing, and the run says what the page did.
    QTest::newRow("a page of the site that goes to mailto:")
        << "mailto" << 1 << 0 << QList<O> { O::OtherProgram } << "" << false;
}

void TestAutomation::truthfulRuns()
{
    QFETCH(QString, shape);
    QFETCH(int, runs);
    QFETCH(int, posts);
    QFETCH(QList<RunOutcome>, outcomes);
    QFETCH(QString, words);
    QFETCH(bool, stopped);

    // Whatever the desktop would be handed to open (an e-mail address to a mail program).
    DesktopOpens opens;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &opens, "open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); });

    using A = Site::RefreshAnswer;
    if (shape == QLatin1String("refusal")) {
        installRefusingShape(m_site, QStringLiteral("failpage"));
        m_site.setCommonScript(true);
        m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
    } else if (shape == QLatin1String("sms")) {
        m_site.setCommonScript(true);
        m_site.setAfterLogin(Site::AfterLogin::SecondFactor);
    } else if (shape == QLatin1String("expired") || shape == QLatin1String("expiredplain")) {
        m_site.setCommonScript(shape == QLatin1String("expired"));
        m_site.setAfterLogin(Site::AfterLogin::PasswordExpired);
    } else if (shape == QLatin1String("throws")) {
        m_site.setRefreshThrows(true);
    } else if (shape == QLatin1String("pleaselogin")) {
        m_site.setRefreshAnswer(A::PleaseLogIn);
    } else if (shape == QLatin1String("tologin")) {
        m_site.setRefreshAnswer(A::ToLoginPage);
    } else if (shape == QLatin1String("500")) {
        m_site.setRefreshAnswer(A::ServerError);
    } else if (shape == QLatin1String("slow")) {
        m_site.setRefreshAnswer(A::Slow);
    } else if (shape == QLatin1String("jsonp")) {
        m_site.setJsonp(true);
    } else if (shape == QLatin1String("hangmember")) {
        m_site.setHangingPicture(Site::Hanging::MemberPage);
    } else if (shape == QLatin1String("hanglogin")) {
        m_site.setHangingPicture(Site::Hanging::LoginPage);
    } else if (shape == QLatin1String("mailto")) {
        m_site.page(Site::Hr, QStringLiteral("/"),
            QStringLiteral(
                "<html><body>contact<script>location.href = 'mailto:hr@example.com';</script></body></html>"));
    } else if (shape == QLatin1String("loop")) {
        const auto loopPage = [](const QString &next) {
            return QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0;url=%1\">%2</head>"
                                  "<body>loop</body></html>")
                .arg(next, Site::memberScript());
        };
        m_site.route(Site::Hr, QStringLiteral("/"),
            [](const Site::Request &) { return Site::Response::redirect(QStringLiteral("/loop/a.aspx")); });
        m_site.page(Site::Hr, QStringLiteral("/loop/a.aspx"), loopPage(QStringLiteral("/loop/b.aspx")));
        m_site.page(Site::Hr, QStringLiteral("/loop/b.aspx"), loopPage(QStringLiteral("/loop/a.aspx")));
    }
    // Short waits after the script (the slow answer outlasts them); room for the hanging
    // pictures' grace, twice in a run, where a picture hangs or the answer is slow.
    const bool slow = shape.startsWith(QLatin1String("hang")) || shape == QLatin1String("slow");
    const int watchdogMs = slow ? 20000 : 8000;
    m_main.runs().setTiming({ 1500, watchdogMs });
    const qsizetype historyBefore = m_main.runs().journal().read().size();
    QList<RunOutcome> got;
    for (int i = 0; i < runs; ++i) {
        Run run;
        openWindow(run);
        // In played time: a run that ends on its facts ends before its timers; a picture that
        // never comes and an answer that comes late are waited for.
        playUntilClosed(run, watchdogMs + 1000, slow);
        got << run.outcome;
        QVERIFY2(run.outcome == outcomes.value(i, outcomes.last()),
            qPrintable(QStringLiteral("run %1: outcome %2, expected %3; %4")
                           .arg(i + 1)
                           .arg(RunOutcomes::text(run.outcome), RunOutcomes::text(outcomes.value(i, outcomes.last())),
                               siteLog(run))));
        // No run waits out its watchdog, but one that rode on the login and met a page whose
        // refresh failed (it is left to the watchdog).
        if (run.outcome != RunOutcome::NoRefreshFunction || i == 0)
            QVERIFY2(run.closedAtMs < watchdogMs - 50, qPrintable(QString::number(run.closedAtMs)));
    }
    QCOMPARE(int(m_site.logins().size()), posts);
    QCOMPARE(m_main.runs().loginGuard().stopped(), stopped);
    // The history holds each run with the site's own words.
    const QList<RunRecord> history = m_main.runs().journal().read();
    QCOMPARE(history.size(), historyBefore + runs);
    const RunRecord &first = history.at(historyBefore);
    QVERIFY2(first.answer.contains(words), qPrintable(first.answer));
    QVERIFY(!first.answer.contains(Password) && !first.answer.contains(QStringLiteral("not-the-password")));
    // A loop page carries the member script: on a slow machine its refresh call may be
    // answered before the window gives up on the loop, and the answer is then the site's.
    if (words.isEmpty())
        QVERIFY2(first.answer.isEmpty() || shape == QLatin1String("throws") || shape == QLatin1String("loop"),
            qPrintable(first.answer));
    QVERIFY2(opens.urls.isEmpty(), "an address was handed to the desktop");
    if (shape == QLatin1String("loop")) {
        // Its pages all carry the member script: one refresh call a run, all the same.
        QVERIFY2(m_site.refreshes().size() <= runs, qPrintable(QString::number(m_site.refreshes().size())));
        const qsizetype loads = m_site.requestsTo(Site::Hr, QStringLiteral("/loop/a.aspx")).size()
            + m_site.requestsTo(Site::Hr, QStringLiteral("/loop/b.aspx")).size();
        QVERIFY2(loads <= RunRules::MaxPagesPerRun, qPrintable(QString::number(loads)));
    }
}

void TestAutomation::aRefusedPasswordStopsUntilTheUserActs()
{
    // The site's lockout policy must never trip: one post per run, three unconfirmed in
    // all, then none until the user acts, however long it takes.
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
    m_main.runs().setTiming({ 500, 6000 });
    const auto runOnce = [&] {
        m_site.clearRecords();
        Run run;
        openWindow(run);
        waitClosed(run, 12000);
        // Refused or stopped, the window goes at once: nothing is left to wait for.
        return std::make_tuple(int(m_site.logins().size()), run.outcome, run.closedAtMs < 6000 - 50);
    };
    using Result = std::tuple<int, RunOutcome, bool>;
    QCOMPARE(runOnce(), Result(1, RunOutcome::LoginRefused, true)); // one post per run
    QCOMPARE(runOnce(), Result(1, RunOutcome::LoginRefused, true));
    QCOMPARE(runOnce(), Result(1, RunOutcome::LoginRefused, true)); // the third
    QCOMPARE(runOnce(), Result(0, RunOutcome::LoginsStopped, true)); // stopped
    QCOMPARE(runOnce(), Result(0, RunOutcome::LoginsStopped, true));

    // 重试登录 in the tray menu: one more post, then stopped again.
    auto *retry = m_main.get()->findChild<QAction *>(QStringLiteral("ActionRetryLogin"));
    QVERIFY(retry);
    QVERIFY(retry->isEnabled());
    retry->trigger();
    QCOMPARE(runOnce(), Result(1, RunOutcome::LoginRefused, true));
    QCOMPARE(runOnce(), Result(0, RunOutcome::LoginsStopped, true));

    // A changed password box is worth a try at once, and a good login ends the stop.
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    QCOMPARE(runOnce(), Result(1, RunOutcome::Refreshed, true));
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);
    KTRY_VERIFY(!retry->isEnabled(), 2000);
}

void TestAutomation::aWrongPasswordGoesOutThreeTimesInAll_data()
{
    QTest::addColumn<QString>("shape"); // how the site refuses (installRefusingShape)
    QTest::addColumn<int>("windowsAtOnce");
    QTest::addColumn<int>("loginDelayMs"); // how long the site takes to answer a login

    // However many windows, however slow the site, whatever its pages: one budget of three
    // unconfirmed posts.
    QTest::newRow("one window a run") << "plain" << 1 << 0;
    QTest::newRow("two windows at once") << "plain" << 2 << 0;
    QTest::newRow("a refusal slower than the watchdog allows") << "plain" << 1 << 3000;
    QTest::newRow("three windows at once, slow answers") << "plain" << 3 << 600;
    QTest::newRow("a frame on the login page") << "banner" << 1 << 0;
    QTest::newRow("a refusal page elsewhere") << "failpage" << 1 << 0;
    QTest::newRow("a refusal page elsewhere, two windows at once") << "failpage" << 2 << 0;
}

void TestAutomation::aWrongPasswordGoesOutThreeTimesInAll()
{
    QFETCH(QString, shape);
    QFETCH(int, windowsAtOnce);
    QFETCH(int, loginDelayMs);
    installRefusingShape(m_site, shape);
    m_site.setLoginDelay(loginDelayMs);
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
    m_main.runs().setTiming({ 500, 5000 });
    QList<RunOutcome> last;
    int runs = 0;
    // Runs until one meets the budget spent, and one more: nothing more goes out.
    for (int heldRuns = 0; heldRuns < 2 && runs < 8; ++runs) {
        std::vector<std::unique_ptr<Run>> open;
        for (int w = 0; w < windowsAtOnce; ++w) {
            open.push_back(std::make_unique<Run>());
            openWindow(*open.back());
        }
        // An answer slower than the watchdog: in played time, each in its turn.
        for (const auto &run : open) {
            if (loginDelayMs >= 3000)
                playUntilClosed(*run, 8000, true);
            else
                waitClosed(*run, 8000);
        }
        last.clear();
        for (const auto &run : open)
            last << run->outcome;
        if (m_main.runs().loginGuard().stopped())
            ++heldRuns;
        QVERIFY2(m_site.logins().size() <= ReadmeMaxLogins, qPrintable(siteLog(*open.front())));
    }
    // Answers still on their way count too.
    TestClock::advance(loginDelayMs + 300);
    QVERIFY(TestSupport::waitUntil([&] { return m_site.delayedAnswers() == 0; }, 10000));
    TestSupport::wait(300);
    // The windows counted three posts in all. The site saw no more; it may have seen fewer,
    // where the watchdog closed a window (on a loaded machine) as it sent its post, which
    // still counts.
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), ReadmeMaxLogins);
    const qsizetype atTheSite = m_site.logins().size();
    QVERIFY2(atTheSite <= ReadmeMaxLogins, qPrintable(QString::number(atTheSite)));
    // The last run's windows met the login page with the budget spent.
    QVERIFY2(last.contains(RunOutcome::LoginsStopped), qPrintable(RunOutcomes::text(last.first())));
}

void TestAutomation::aLoginInFlightIsWaitedFor()
{
    // Two logins unconfirmed from before (a kill before their proof); a run posts the
    // third, which the site answers slowly; a second run meanwhile meets the login page
    // with the budget full: it waits for that login's proof, and then rides on it.
    m_main.runs().loginGuard().submitted(User, Password);
    m_main.runs().loginGuard().submitted(User, Password);
    m_site.setLoginDelay(1500);
    m_main.runs().setTiming({ 10000, 20000 });
    const qsizetype before = m_main.runs().journal().read().size();
    Run first;
    openWindow(first);
    KTRY_COMPARE(m_site.logins().size(), 1, 10000);
    Run second;
    openWindow(second);
    waitClosed(first, 25000);
    waitClosed(second, 25000);
    QCOMPARE(m_site.logins().size(), 1); // one post in all
    QCOMPARE(first.outcome, RunOutcome::Refreshed);
    QCOMPARE(second.outcome, RunOutcome::Refreshed);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);
    QCOMPARE(m_main.runs().loginGuard().inFlight(), 0);
    QCOMPARE(m_site.refreshes().size(), 2);
    // Nothing in the history says logins stopped.
    const QList<RunRecord> history = m_main.runs().journal().read();
    QCOMPARE(history.size(), before + 2);
    for (qsizetype i = before; i < history.size(); ++i)
        QCOMPARE(history.at(i).outcome, RunOutcome::Refreshed);
}

void TestAutomation::aHostWithNonAsciiLettersLogsIn()
{
    // The engine resolves "bücher.example" (xn--bcher-kva.example) to the stand-in site
    // (a host-resolver rule in this test's engine switches); the setting names it in
    // letters, the page reports it in punycode, and the account still goes in.
    SiteConfig sites = m_site.config();
    sites.hrHost = QStringLiteral("bücher.example:") + m_site.hostName(Site::Hr).section(QLatin1Char(':'), 1);
    QVERIFY(m_main.open(sites));
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    m_main.runs().setTiming({ 500, 10000 });
    Run run;
    openWindow(run);
    waitClosed(run, 12000);
    QCOMPARE(run.outcome, RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
    QCOMPARE(m_site.refreshes().size(), 1);
    const Site::Request first = m_site.requestsTo(Site::Hr, QStringLiteral("/")).value(0);
    QVERIFY2(first.headers.value("host").startsWith("xn--bcher-kva.example:"), first.headers.value("host").constData());
}

namespace {
// Whether a request carries anything of `account`, in any form, anywhere (its address,
// its body, its cookies).
bool carriesAccount(const Site::Request &r, const QStringList &account)
{
    const QString seen = r.path + QLatin1Char('?') + r.query.toString(QUrl::FullyEncoded) + QLatin1Char(' ')
        + QString::fromUtf8(r.body) + QLatin1Char(' ') + QString::fromUtf8(r.headers.value("cookie"));
    const QString decoded
        = QUrl::fromPercentEncoding(QString(seen).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
    for (const QString &secret : account) {
        for (const QString &form : SecretForms::forms(secret)) {
            if (seen.contains(form) || decoded.contains(form))
                return true;
        }
    }
    return false;
}
} // namespace

void TestAutomation::theAccountGoesNowhereElse_data()
{
    QTest::addColumn<int>("script"); // Site::LoginScript
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<int>("runs");
    QTest::addColumn<QList<RunOutcome>>("outcomes"); // of the runs in turn; the last repeats
    QTest::addColumn<int>("posts"); // the logins the site received in all
    QTest::addColumn<QString>("elsewhere"); // what the other host must have been asked for ("" for nothing)

    using O = RunOutcome;
    using L = Site::LoginScript;
    const QList<O> refusedThenStopped { O::LoginRefused, O::LoginRefused, O::LoginRefused, O::LoginsStopped };
    // The site's own script sends the login: the program's click is what counts.
    QTest::newRow("a fetch login to the site")
        << int(L::FetchToSite) << false << 1 << QList<O> { O::Refreshed } << 1 << "";
    QTest::newRow("a fetch login to the site, refused: the login page again")
        << int(L::FetchToSite) << true << 5 << refusedThenStopped << 3 << "";
    QTest::newRow("a fetch login refused in the page itself")
        << int(L::FetchInPlace) << true << 5 << refusedThenStopped << 3 << "";
    QTest::newRow("a fetch login in the page itself, taken")
        << int(L::FetchInPlace) << false << 1 << QList<O> { O::Refreshed } << 1 << "";
    // The page's script would take the account elsewhere: stopped, and said so.
    QTest::newRow("the fields fetched to another host")
        << int(L::FetchElsewhere) << false << 2 << QList<O> { O::RequestBlocked } << 0 << "";
    QTest::newRow("the window sent to another host with the fields")
        << int(L::NavigateElsewhere) << false << 2 << QList<O> { O::RequestBlocked } << 0 << "";
    // Stopped on the side; the login itself goes to the site.
    QTest::newRow("a picture on another host with the fields")
        << int(L::PictureElsewhere) << false << 1 << QList<O> { O::Refreshed } << 1 << "";
    QTest::newRow("another host's tag beacons the fields")
        << int(L::TagElsewhere) << false << 1 << QList<O> { O::Refreshed } << 1 << "/tag.js";
    QTest::newRow("another host's captcha script asks its host once the fields are filled")
        << int(L::CaptchaElsewhere) << false << 1 << QList<O> { O::Refreshed } << 1 << "/captcha.js";
    // Pages without the account load what they load.
    QTest::newRow("a member page with a script of another host")
        << int(L::None) << false << 1 << QList<O> { O::Refreshed } << 1 << "/lib.js";
}

void TestAutomation::theAccountGoesNowhereElse()
{
    QFETCH(int, script);
    QFETCH(bool, wrongPassword);
    QFETCH(int, runs);
    QFETCH(QList<RunOutcome>, outcomes);
    QFETCH(int, posts);
    QFETCH(QString, elsewhere);
    m_site.setLoginScript(Site::LoginScript(script));
    if (elsewhere == QLatin1String("/lib.js"))
        m_site.setMemberPageExtra(
            QStringLiteral("<script src=\"%1/lib.js\"></script>").arg(m_site.url(Site::Foreign, QString()).toString()));
    if (wrongPassword)
        m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("not-the-password"));
    const QStringList account { m_main.control<QLineEdit>("ePassword")->text(), User };
    // Room for a login the page's script sent with no page after it, proved on the start
    // page once the click's waits are over.
    const int watchdogMs = TFweb::SendWaitMs + TFweb::LoginFormWaitMs + 8000;
    m_main.runs().setTiming({ 1000, watchdogMs });
    m_site.clearRecords();
    for (int i = 0; i < runs; ++i) {
        Run run;
        openWindow(run);
        playUntilClosed(run, watchdogMs + 1000);
        const RunOutcome expected = outcomes.value(i, outcomes.last());
        QVERIFY2(run.outcome == expected,
            qPrintable(QStringLiteral("run %1: %2, expected %3; %4")
                           .arg(i + 1)
                           .arg(RunOutcomes::text(run.outcome), RunOutcomes::text(expected), siteLog(run))));
        // Every run ends on its facts, not by its watchdog.
        QVERIFY2(run.closedAtMs < watchdogMs - 50, qPrintable(QString::number(run.closedAtMs)));
        QVERIFY(m_main.runs().loginGuard().unconfirmed() <= 3);
    }
    QCOMPARE(int(m_site.logins().size()), posts);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), wrongPassword && posts > 0 ? 3 : 0);
    // Nothing of the account reached any listener but the site's own.
    bool askedElsewhere = false;
    for (const Site::Request &r : m_site.requests()) {
        if (r.host == Site::Hr || r.host == Site::Main)
            continue;
        QVERIFY2(!carriesAccount(r, account), qPrintable(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path));
        QVERIFY2(r.path != QLatin1String("/collect"), qPrintable(r.path));
        askedElsewhere = askedElsewhere || r.path == elsewhere;
    }
    QVERIFY2(askedElsewhere || elsewhere.isEmpty(), qPrintable(elsewhere));
}

void TestAutomation::anAnswerQuotingThePasswordKeepsNoneOfIt()
{
    // A password that holds what cleaning the words would cut it at.
    const QString password = QStringLiteral("pa'ss\"w\\o </script>rd");
    m_site.installRecruitmentSite(User, password);
    m_site.setRefreshAnswer(Site::RefreshAnswer::QuotesPassword);
    m_main.control<QLineEdit>("ePassword")->setText(password);
    m_main.runs().setTiming({ 500, 10000 });
    Run run;
    openWindow(run);
    waitClosed(run, 15000);
    QCOMPARE(run.outcome, RunOutcome::Refreshed);
    const RunRecord last = m_main.runs().journal().read().last();
    QVERIFY2(last.answer.startsWith(QStringLiteral("刷新成功")), qPrintable(last.answer));
    QFile file(m_main.runs().journal().path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(file.readAll()) + last.answer;
    for (qsizetype i = 0; i + 4 <= password.size(); ++i)
        QVERIFY2(!kept.contains(password.mid(i, 4)), qPrintable(password.mid(i, 4)));
    for (const QString &form : SecretForms::forms(password))
        QVERIFY2(!kept.contains(form), qPrintable(form));
}

void TestAutomation::anotherAccountIsANewLogin()
{
    m_site.addAccount(QStringLiteral("member02"), QStringLiteral("pass-two"));
    m_main.runs().setTiming({ 500, 10000 });
    const auto runOnce = [this] {
        Run run;
        openWindow(run);
        waitClosed(run, 15000);
        return run.outcome;
    };
    QCOMPARE(runOnce(), RunOutcome::Refreshed);
    QCOMPARE(m_site.refreshes().last().user, User);
    // The same account rides on its session.
    QCOMPARE(runOnce(), RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 1);

    // Another account typed into the boxes: a login of its own, its listing refreshed.
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member02"));
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pass-two"));
    QCOMPARE(runOnce(), RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 2);
    QCOMPARE(m_site.logins().last().user, QStringLiteral("member02"));
    QCOMPARE(m_site.refreshes().last().user, QStringLiteral("member02"));

    // A mistyped new password is tried at once, and refused at once.
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pass-twoo"));
    QCOMPARE(runOnce(), RunOutcome::LoginRefused);
    QCOMPARE(m_site.logins().size(), 3);
    QCOMPARE(m_site.refreshes().last().user, QStringLiteral("member02"));
}

void TestAutomation::aHostThatDoesNotReadOpensNothing()
{
    // A port past 65535 is no port (taken as none, it would be the scheme's own, 80): the
    // run ends at once, no window, nothing sent anywhere, and it says why.
    SiteConfig sites = m_site.config();
    sites.hrHost = QStringLiteral("127.0.0.1:70000");
    QVERIFY(m_main.open(sites));
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    m_site.clearRecords();
    const qsizetype before = m_main.runs().journal().read().size();
    TFweb *created = nullptr;
    const auto conn = connect(&m_main.program(), &Refresher::refreshWindowOpened, this, [&](TFweb *w) { created = w; });
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    disconnect(conn);
    QVERIFY(!created);
    const QList<RunRecord> history = m_main.runs().journal().read();
    QCOMPARE(history.size(), before + 1);
    QCOMPARE(history.last().outcome, RunOutcome::SiteAddressInvalid);
    TestSupport::wait(500);
    // (The main window's information page is the publisher's, and loads as ever.)
    for (const Site::Request &r : m_site.requests())
        QVERIFY2(r.host == Site::Publisher, qPrintable(r.path));
}

void TestAutomation::whatASiteStoresStaysWithinItsQuota_data()
{
    QTest::addColumn<int>("databaseMb"); // written into IndexedDB each visit
    QTest::addColumn<int>("localMb"); // into local storage, the same keys each visit
    QTest::addColumn<bool>("keepsDatabaseOpen");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("a little, a login kept in it: found again the next run") << 1 << 0 << false << false;
    QTest::newRow("48 MB of IndexedDB and 4 MB of local storage a visit") << 48 << 4 << false << true;
    QTest::newRow("the same, its database held open by the page") << 48 << 4 << true << true;
}

void TestAutomation::whatASiteStoresStaysWithinItsQuota()
{
    QFETCH(int, databaseMb);
    QFETCH(int, localMb);
    QFETCH(bool, keepsDatabaseOpen);
    QFETCH(bool, cleared);

    // As it refreshes, the member page keeps a token in local storage, says whether it found
    // the one of the visit before, and writes its megabytes; the site's handler is called
    // once they are in, so that each run ends on what its visit wrote.
    const QString key = QStringLiteral("kept-login-") + QString::fromLatin1(QTest::currentDataTag()).left(8);
    m_site.setMemberPageExtra(QStringLiteral(R"(<script>
(function () {
    var key = %1, databaseMb = %2, localMb = %3, keepOpen = %4, call = window.AjaxMethod;
    function write(then) {
        var had = localStorage.getItem(key) || 'none';
        localStorage.setItem(key, 'token');
        for (var i = 0; i < localMb; ++i)
            localStorage.setItem('filler' + i, 'x'.repeat(1024 * 1024 - 16) + Date.now());
        var chunk = new Uint8Array(1024 * 1024);
        crypto.getRandomValues(chunk.subarray(0, 65536));
        for (var i = 65536; i < chunk.length; i += 65536) chunk.set(chunk.subarray(0, 65536), i);
        var open = indexedDB.open('visit' + Date.now() + Math.random(), 1);
        open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
        open.onsuccess = function () {
            var db = open.result, t = db.transaction('s', 'readwrite');
            for (var i = 0; i < databaseMb; ++i) t.objectStore('s').put(chunk.slice().buffer, 'k' + i);
            t.oncomplete = function () {
                if (keepOpen) window.keptDatabase = db; else db.close();
                fetch('/seen?had=' + had).then(then);
            };
        };
    }
    window.AjaxMethod = function () {
        var self = this, args = arguments;
        write(function () { call.apply(self, args); });
    };
})();
</script>)")
                                  .arg(DomScripts::literal(key))
                                  .arg(databaseMb)
                                  .arg(localMb)
                                  .arg(QLatin1String(keepsDatabaseOpen ? "true" : "false")));
    // The refresh call waits for the writes, which a loaded machine may take seconds over:
    // the run ends on its answer, long before these bounds.
    m_main.runs().setTiming({ 15000, 30000 });
    const QString storage = m_main.runs().profile()->persistentStoragePath();
    const auto held = [&] { return WebProfile::siteStorageBytes(storage); };
    for (int visit = 0; visit < 4; ++visit) {
        const qsizetype seenBefore = m_site.requestsTo(Site::Hr, QStringLiteral("/seen")).size();
        Run run;
        openWindow(run);
        waitClosed(run, 30000);
        QCOMPARE(run.outcome, RunOutcome::Refreshed);
        // Each visit wrote all it meant to before its run ended.
        const QList<Site::Request> seen = m_site.requestsTo(Site::Hr, QStringLiteral("/seen"));
        QCOMPARE(seen.size(), seenBefore + 1);
        // A site within the quota finds what it kept; one past it finds its storage gone,
        // and the login it keeps in its cookies still there.
        if (visit > 0)
            QCOMPARE(seen.last().query.queryItemValue(QStringLiteral("had")),
                cleared ? QStringLiteral("none") : QStringLiteral("token"));
        // What the profile holds stays within the quota whatever the site writes (a database
        // the page held open goes once the page has).
        QVERIFY2(TestSupport::waitUntil([&] { return held() <= WebProfile::SiteStorageQuotaBytes; }, 10000),
            qPrintable(QStringLiteral("%1 MB after visit %2").arg(held() >> 20).arg(visit + 1)));
    }
    QCOMPARE(m_site.logins().size(), 1);
    QCOMPARE(m_site.refreshes().size(), 4);
    if (!cleared)
        QVERIFY(held() > 0); // kept as it was
}

KESTROVA_TEST_MAIN(TestAutomation)
#include "tst_automation.moc"
