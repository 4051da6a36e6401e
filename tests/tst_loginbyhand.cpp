// A site that wants a person (a captcha): the unattended run sends nothing and says so; the
// user logs in once in the window 在窗口中登录… opens, typing the captcha with the real
// keyboard; then the scheduled runs ride on that login, also after a restart.

#include "MainWindowFixture.h"
#include "StandInSite.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "WindowGeometry.h"
#include "uvlok.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWindow>

using Site = StandInSite;

namespace {
const QString User = QStringLiteral("member01");
const QString Password = QStringLiteral("pass-word");
const QString Captcha = QStringLiteral("7412");
} // namespace

class TestLoginByHand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void aCaptchaSiteWorksAfterOneLoginByHand();
    void closedByHandItChangesNothing();
    void theWindowIsThePersonsBrowser();
    void theWindowFitsTheScreen_data();
    void theWindowFitsTheScreen();

private:
    bool openMain();
    // Runs one window to its end; its outcome.
    RunOutcome runOnce(const std::function<void()> &open);
    // The centre of a page element, on the screen.
    QPoint onScreen(TFweb *window, const QString &name);
    void clickAt(const QPoint &at);

    Site m_site;
    MainWindowFixture m_main;
};

void TestLoginByHand::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(User, Password);
    m_site.setCaptcha(Captcha);
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    QVERIFY(openMain());
}

bool TestLoginByHand::openMain()
{
    if (!m_main.open(m_site.config()))
        return false;
    m_main.runs().setTiming({ 1000, 12000 });
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    // Scheduled runs all day.
    m_main.control<QTimeEdit>("DateTimePicker1")->setTime(QTime(0, 0, 0));
    m_main.control<QTimeEdit>("DateTimePicker2")->setTime(QTime(23, 59, 59));
    return true;
}

RunOutcome TestLoginByHand::runOnce(const std::function<void()> &open)
{
    return m_main.runOnce(open).outcome;
}

QPoint TestLoginByHand::onScreen(TFweb *window, const QString &name)
{
    const QVariantList box = TestSupport::evaluate(window->WebBrowser1,
        QStringLiteral("(function(){ var r = document.getElementsByName(%1)[0].getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(QStringLiteral("'") + name + QStringLiteral("'")))
                                 .toList();
    const QWidget *view = window->WebBrowser1;
    return view->mapToGlobal(QPoint(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble())));
}

void TestLoginByHand::clickAt(const QPoint &at)
{
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QStringLiteral("1") });
}

void TestLoginByHand::aCaptchaSiteWorksAfterOneLoginByHand()
{
    // Unattended, the form wants a code only a person can type: nothing is sent, and the
    // run says so.
    QCOMPARE(runOnce([this] { QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton); }),
        RunOutcome::CaptchaWanted);
    QCOMPARE(m_site.logins().size(), 0);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);

    // 在窗口中登录…: a window of its own, on the screen, that takes the keyboard.
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    QPointer<TFweb> window = m_main.opened.last();
    QVERIFY(window);
    QCOMPARE(window->mode(), TFweb::Mode::ByHand);
    RunOutcome outcome = RunOutcome::None;
    connect(window, &TFweb::ended, this, [&outcome](RunOutcome o) { outcome = o; });
    QVERIFY(window->windowTitle().contains(QStringLiteral("登录")));
    QVERIFY(window->isVisible() && window->y() >= 0);
    KTRY_VERIFY(window && window->isActiveWindow(), 5000);
    // The account is filled in; nothing is sent by the program.
    KTRY_VERIFY(window
            && TestSupport::evaluate(window->WebBrowser1, QStringLiteral("document.getElementsByName('p')[0].value"))
                    .toString()
                == Password,
        10000);
    // The program's wait after a click of its own goes by (the clock moved): still nothing.
    TestClock::advance(TFweb::SendWaitMs);
    TestSupport::wait(300);
    QCOMPARE(m_site.logins().size(), 0);

    // The user types the captcha with the keyboard and presses the site's button.
    clickAt(onScreen(window, QStringLiteral("v")));
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), Captcha });
    KTRY_COMPARE(window
            ? TestSupport::evaluate(window->WebBrowser1, QStringLiteral("document.getElementsByName('v')[0].value"))
                  .toString()
            : QString(),
        Captcha, 5000);
    clickAt(onScreen(window, QStringLiteral("ImageButton1")));
    // The site took it and answered the refresh: the window says so, then closes.
    KTRY_VERIFY(!window || window->notice()->text().contains(QStringLiteral("已登录")), 15000);
    // It says so for a while (the clock moved on by it), then closes.
    TestClock::advance(TFweb::ByHandDoneMs);
    KTRY_VERIFY(!window, 10000);
    QCOMPARE(outcome, RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 0);
    const RunRecord last = m_main.runs().journal().read().last();
    QCOMPARE(last.trigger, RunTrigger::ByHand);
    QCOMPARE(last.outcome, RunOutcome::Refreshed);

    // The next scheduled run rides on that login: no post.
    const qsizetype refreshes = m_site.refreshes().size();
    QCOMPARE(runOnce([this] { Q_EMIT m_main.control<TTimer>("Timer1")->OnTimer(); }), RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 1);
    QCOMPARE(m_site.refreshes().size(), refreshes + 1);

    // And so does a run after a restart: the session's cookie was kept.
    m_main.restart();
    QVERIFY(openMain());
    QCOMPARE(runOnce([this] { Q_EMIT m_main.control<TTimer>("Timer1")->OnTimer(); }), RunOutcome::Refreshed);
    QCOMPARE(m_site.logins().size(), 1);
}

void TestLoginByHand::closedByHandItChangesNothing()
{
    // Logged out: the window sits on the login page that wants a captcha.
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    TestSupport::wait(200);
    m_main.runs().loginGuard().submitted(User, QStringLiteral("wrong"));
    const qsizetype runs = m_main.runs().journal().read().size();
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    QPointer<TFweb> window = m_main.opened.last();
    QVERIFY(window && window->mode() == TFweb::Mode::ByHand);
    // Asked again while open: the same window.
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    QCOMPARE(m_main.opened.last(), window);
    window->close();
    KTRY_VERIFY(!window, 5000);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 1);
    QCOMPARE(m_main.runs().journal().read().size(), runs);

    // Nobody logs in before its time runs out (shortened here): the same.
    m_main.runs().setTiming({ 1000, 12000, 1500 });
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    window = m_main.opened.last();
    QVERIFY(window && window->mode() == TFweb::Mode::ByHand);
    KTRY_VERIFY(!window, 10000);
    QCOMPARE(m_main.runs().loginGuard().unconfirmed(), 1);
    QCOMPARE(m_main.runs().journal().read().size(), runs);
    m_main.runs().setTiming({ 1000, 12000 });
    m_main.runs().loginGuard().clear();
}

void TestLoginByHand::theWindowIsThePersonsBrowser()
{
    // Logged out; a captcha service of another host on the login page, which asks its host
    // once the fields are filled: a person is at this window, and it works there.
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    TestSupport::wait(200);
    m_site.clearRecords();
    m_site.setLoginScript(Site::LoginScript::CaptchaElsewhere);
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    QPointer<TFweb> window = m_main.opened.last();
    QVERIFY(window && window->mode() == TFweb::Mode::ByHand);
    // The banner names the site the account was filled in for.
    KTRY_VERIFY(!window || window->notice()->text().contains(m_site.hostName(Site::Hr)), 10000);
    QVERIFY(window);
    KTRY_VERIFY(!m_site.requestsTo(Site::Foreign, QStringLiteral("/captcha/check")).isEmpty(), 10000);
    window->close();
    KTRY_VERIFY(!window, 5000);

    // A page that sends the window to a scheme of the desktop's: nothing is handed to the
    // desktop (a stand-in xdg-open records any call), nothing of the account leaves.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString called = bin.filePath(QStringLiteral("called"));
    {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho \"$@\" >> '" + called.toUtf8() + "'\n");
        opener.close();
        QVERIFY(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
    m_site.setLoginScript(Site::LoginScript::ExternalScheme);
    m_site.setCaptcha(QString());
    const auto restoreCaptcha = qScopeGuard([this] { m_site.setCaptcha(Captcha); });
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    window = m_main.opened.last();
    QVERIFY(window && window->mode() == TFweb::Mode::ByHand);
    KTRY_VERIFY(window
            && TestSupport::evaluate(window->WebBrowser1, QStringLiteral("document.getElementsByName('p')[0].value"))
                    .toString()
                == Password,
        10000);
    // The person's own click: the engine would hand the address on after one.
    KTRY_VERIFY(window && window->isActiveWindow(), 5000);
    clickAt(onScreen(window, QStringLiteral("ImageButton1")));
    KTRY_VERIFY(!window
            || TestSupport::evaluate(window->WebBrowser1, QStringLiteral("document.readyState")).toString()
                == QLatin1String("complete"),
        5000);
    TestSupport::wait(2000);
    QVERIFY2(!QFile::exists(called), "the address was handed to the desktop");
    QCOMPARE(m_site.logins().size(), 0);
    if (window)
        window->close();
    KTRY_VERIFY(!window, 5000);
    m_site.setLoginScript(Site::LoginScript::None);
}

void TestLoginByHand::theWindowFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available"); // the screen, the panels left out
    QTest::addColumn<QRect>("placed");
    QTest::newRow("1280x800, a panel of 24 at the top") << QRect(0, 24, 1280, 776) << QRect(190, 72, 900, 680);
    QTest::newRow("1024x768, a panel of 28 at the bottom") << QRect(0, 0, 1024, 740) << QRect(62, 30, 900, 680);
    QTest::newRow("800x600: smaller than wanted") << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("a second screen to the right") << QRect(1920, 0, 1280, 1024) << QRect(2110, 172, 900, 680);
}

void TestLoginByHand::theWindowFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    QCOMPARE(centredWithin(available, TFweb::ByHandSize), placed);
    QVERIFY(available.contains(placed));
    // The real window, on the test's screen: all of it, its frame too, within the free area.
    if (QByteArrayView(QTest::currentDataTag()) != "1280x800, a panel of 24 at the top")
        return;
    m_main.control<QAction>("ActionLoginByHand")->trigger();
    QPointer<TFweb> window = m_main.opened.last();
    QVERIFY(window && window->mode() == TFweb::Mode::ByHand);
    KTRY_VERIFY(!window || window->frameGeometry().size() != window->size(), 5000); // framed
    QVERIFY(window);
    const QRect free = window->screen()->availableGeometry();
    KTRY_VERIFY(!window || free.contains(window->frameGeometry()), 3000);
    QVERIFY2(window && free.contains(window->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(window->frameGeometry().x())
                       .arg(window->frameGeometry().y())
                       .arg(window->frameGeometry().width())
                       .arg(window->frameGeometry().height())));
    window->close();
    KTRY_VERIFY(!window, 5000);
}

KESTROVA_TEST_MAIN(TestLoginByHand)
#include "tst_loginbyhand.moc"
