// The information pane: loaded whenever the main window is shown, scroll bars removed once
// loading has settled, and nothing reported when that fails.

#include "MainWindowFixture.h"
#include "StandInSite.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QLineEdit>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using Site = StandInSite;

// The tests share one site and one window fixture. A page a test registers stays registered when
// the test ends, as cleanup() puts none back. A test that depends on what /htm.htm holds therefore
// registers it itself or counts on initTestCase().
class TestPane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void showsTheInformationPageWithoutScrollBars();
    void scrollSettingWaitsUntilThePaneIsNotBusy();
    void aPageThatNamesNoFontIsDrawnInSans();
    void pageWithoutBodyFailsSilently();
    void unreachablePublisher();
    void paneDoesNotCarryTheMembersLogin();

private:
    void startMain(const SiteConfig &sites);
    QString scrollAttribute() const;
    QString gutter() const;

    Site m_site;
    MainWindowFixture m_main;
};

void TestPane::initTestCase()
{
    QVERIFY(m_site.start());
    // The block is larger than the pane, so scroll bars would show unless they are removed. The
    // doctype matters to gutter(): in quirks mode the root element's clientWidth and clientHeight
    // are not those of the viewport.
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral(
            "<!DOCTYPE html><html><body><div style=\"width:2000px;height:2000px\">vlok</div></body></html>"));
}

void TestPane::cleanup()
{
    // The window goes first, so that a pane still open cannot add requests to records already
    // cleared.
    m_main.close();
    m_site.clearRecords();
}

// Showing the window starts the pane's load, so pages and routes must be registered before this
// call.
void TestPane::startMain(const SiteConfig &sites)
{
    QVERIFY(m_main.open(sites));
}

QString TestPane::scrollAttribute() const
{
    // The answer is "null" both when the body has no scroll attribute and when there is no body
    // yet. Polling for "no" can therefore begin while the page still loads.
    return TestSupport::evaluate(m_main.control<TWebBrowser>("WebBrowser1"),
        QStringLiteral("String(document.body && document.body.getAttribute('scroll'))"))
        .toString();
}

QString TestPane::gutter() const
{
    // Inner size less client size is the room the scroll bars take: 800 wide inside with 785 left
    // for the page gives 15, and "0,0" means neither bar is there.
    return TestSupport::evaluate(m_main.control<TWebBrowser>("WebBrowser1"),
        QStringLiteral("[window.innerWidth - document.documentElement.clientWidth,"
                       " window.innerHeight - document.documentElement.clientHeight].join(',')"))
        .toString();
}

void TestPane::showsTheInformationPageWithoutScrollBars()
{
    startMain(m_site.config());
    KTRY_COMPARE(m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).size(), 1, 10000);
    const Site::Request request = m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).first();
    QCOMPARE(request.query.toString(), QStringLiteral("ID=vlok"));
    // The attribute comes first and the layout follows it, so the bars are measured after the
    // attribute has been seen.
    KTRY_COMPARE(scrollAttribute(), QStringLiteral("no"), 5000);
    KTRY_COMPARE(gutter(), QStringLiteral("0,0"), 3000);
}

void TestPane::scrollSettingWaitsUntilThePaneIsNotBusy()
{
    // The frame is done long before the page, which waits for a slow picture.
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body><iframe src=\"/frame.htm\"></iframe><img src=\"/slow.gif\"></body></html>"));
    m_site.page(Site::Publisher, QStringLiteral("/frame.htm"), QStringLiteral("<html><body>frame</body></html>"));
    // The picture's two seconds hold back the page's own completion, which leaves a span in which
    // the frame is done and the pane still busy.
    m_site.route(Site::Publisher, QStringLiteral("/slow.gif"), [](const Site::Request &) {
        Site::Response r;
        r.contentType = "image/gif";
        r.delayMs = 2000;
        return r;
    });
    startMain(m_site.config());
    // The spy needs the window's control, so it comes after startMain(). It has to be connected
    // before the frame completes, or the count of two below is not reached.
    QSignalSpy completions(m_main.control<TWebBrowser>("WebBrowser1"), &TWebBrowser::OnDocumentComplete);
    KTRY_VERIFY(completions.size() >= 1, 10000);
    QCOMPARE(completions.first().first().toUrl().path(), QStringLiteral("/frame.htm"));
    QVERIFY(m_main.control<TWebBrowser>("WebBrowser1")->Busy());
    // Long enough for a wrongly early setting to show, and well inside the picture's 2000 ms.
    TestSupport::wait(300);
    QCOMPARE(scrollAttribute(), QStringLiteral("null")); // the frame's completion found the pane busy
    // The second completion is the page's own, and the scroll setting may follow it.
    KTRY_COMPARE(completions.size(), 2, 5000);
    KTRY_COMPARE(scrollAttribute(), QStringLiteral("no"), 3000);
}

void TestPane::aPageThatNamesNoFontIsDrawnInSans()
{
    // Under any locale (this test runs in C), as under a Chinese one: the same words take the
    // width of the sans-serif, not of the serif.
    startMain(m_site.config());
    // A settled page has a body to which the measuring script can append its spans.
    KTRY_COMPARE(scrollAttribute(), QStringLiteral("no"), 10000);
    // An empty family sets no inline font, so the first span takes the page's default. The spans
    // hold the same words, so a difference in width comes from the font.
    const QStringList widths = TestSupport::evaluate(m_main.control<TWebBrowser>("WebBrowser1"),
        QStringLiteral("(() => { const width = family => { const s = document.createElement('span');"
                       " s.textContent = 'Kestrova listing, refreshed at 08:30'; s.style.fontFamily = family;"
                       " document.body.appendChild(s); const w = s.getBoundingClientRect().width; s.remove();"
                       " return w; }; return [width(''), width('sans-serif'), width('serif')].join(','); })()"))
                                   .toString()
                                   .split(QLatin1Char(','));
    // A script that failed would give an empty string, which splits into one part, not three.
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(0), widths.at(1));
    // With one font for both families the comparison above proves nothing, so the test is skipped
    // rather than passed.
    if (widths.at(1) == widths.at(2))
        QSKIP("this machine's serif and sans-serif are one font");
}

void TestPane::pageWithoutBodyFailsSilently()
{
    // In an SVG document document.body is null, so there is nothing to set the scroll attribute
    // on.
    Site::Response svg;
    svg.contentType = "image/svg+xml";
    svg.body = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
               "height=\"10\"/></svg>";
    // The response is captured by value because the route outlives this function.
    m_site.route(Site::Publisher, QStringLiteral("/htm.htm"), [svg](const Site::Request &) { return svg; });
    // The count runs on over the whole process, so a rise is looked for, not a fixed number.
    const int before = Application::instance()->discardedExceptions();
    startMain(m_site.config());
    // The rise shows that the failure has happened. Without waiting for it, the missing dialog
    // below would prove nothing.
    KTRY_VERIFY(Application::instance()->discardedExceptions() > before, 10000);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(m_main->isVisible());
}

void TestPane::unreachablePublisher()
{
    // Port 0 lets the system pick a free port. It is read while the probe listens, then the probe
    // closes, so connections to it are refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    SiteConfig sites = m_site.config();
    sites.publisherHost = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
    startMain(sites);
    KTRY_VERIFY(!m_main.control<TWebBrowser>("WebBrowser1")->Busy(), 10000);
    // Time for a late error dialog to appear, modal or not.
    TestSupport::wait(500);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(TestSupport::countWindows("QDialog"), 0);
    // The program works on.
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 1, 10000);
}

void TestPane::paneDoesNotCarryTheMembersLogin()
{
    // A refresh window logs the member in: the session cookie is in the refresh windows'
    // profile.
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pw"));
    const QString pixel = m_site.url(Site::Hr, QStringLiteral("/pixel.gif")).toString();
    m_site.page(Site::Hr, QStringLiteral("/pixel.gif"), QString());
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body>info<img src=\"%1\"></body></html>").arg(pixel));
    startMain(m_site.config());
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pw"));
    m_main.runs().setTiming({ 300, 10000 });
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    // Waiting for the refresh makes sure the session exists before the pane loads again.
    KTRY_COMPARE(m_site.refreshes().size(), 1, 10000);
    QCOMPARE(m_site.refreshes().first().user, QStringLiteral("member01"));

    // The pane, shown again, asks the recruitment site for a picture: without the session.
    m_main->hide();
    m_main->show();
    // One request from the first showing and one from the second; neither may carry the session.
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/pixel.gif")).size(), 2, 10000);
    for (const Site::Request &r : m_site.requestsTo(Site::Hr, QStringLiteral("/pixel.gif"))) {
        QVERIFY(!r.cookies.contains(QStringLiteral("SID")));
        QVERIFY(r.sessionUser.isEmpty());
    }
    QVERIFY(m_main.program().paneProfile()->isOffTheRecord());
    QVERIFY(!m_main.runs().profile()->isOffTheRecord());
    // This profile is kept on disk, so the login would otherwise outlast the test.
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral(
            "<!DOCTYPE html><html><body><div style=\"width:2000px;height:2000px\">vlok</div></body></html>"));
}

KESTROVA_TEST_MAIN(TestPane)
#include "tst_pane.moc"
