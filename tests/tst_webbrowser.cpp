// The embedded browser: completion reports, document operations, and a page that tries
// to block, pop up or crash.

#include "StandInSite.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "UnattendedPage.h"
#include "WebProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <csignal>
#include <memory>

using Site = StandInSite;

class TestWebBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void completionOrder_data();
    void completionOrder();
    void siteStorageIsKeptWithinItsQuota_data();
    void siteStorageIsKeptWithinItsQuota();
    void clearingASitesStorage_data();
    void clearingASitesStorage();
    void navigateErrors_data();
    void navigateErrors();
    void pageCannotFakeCompletion();
    void elementByNameAndIndex();
    void valueWritesAreData_data();
    void valueWritesAreData();
    void execScript_data();
    void execScript();
    void busyWhileFrameNavigatesLater();
    void scrollBarsGone();
    void unattended_data();
    void unattended();
    void survivesKilledRenderer();

private:
    QStringList completions(TWebBrowser *browser, const QUrl &url, int settleMs = 400);
    DomResult runOp(const std::function<void(DomCallback)> &op);

    // Declared first and so destroyed last: the server is still there while the browser and the
    // profile go.
    Site m_site;
    // The profile outlives every browser on it.
    std::unique_ptr<QWebEngineProfile> m_profile = WebProfile::persistent(QStringLiteral("vlok"));
    // Declared after the profile so that it is destroyed before it, even when cleanup() has not
    // run.
    std::unique_ptr<TWebBrowser> m_browser;
};

void TestWebBrowser::initTestCase()
{
    QVERIFY(m_site.start());
    // Both hosts serve the same frame text, so the same-origin and cross-site rows differ only in
    // where the frame comes from.
    const QString frameB = QStringLiteral("<html><body>b</body></html>");
    m_site.page(Site::Hr, QStringLiteral("/plain"), QStringLiteral("<html><body>plain</body></html>"));
    m_site.page(Site::Hr, QStringLiteral("/b"), frameB);
    m_site.page(Site::Foreign, QStringLiteral("/b"), frameB);
    m_site.page(
        Site::Hr, QStringLiteral("/a"), QStringLiteral("<html><body><iframe src=\"/b\"></iframe></body></html>"));
    m_site.page(
        Site::Hr, QStringLiteral("/same"), QStringLiteral("<html><body><iframe src=\"/b\"></iframe></body></html>"));
    // The frame needs an absolute address: a relative one would be fetched from the Hr host and
    // stay on the page's own origin.
    m_site.page(Site::Hr, QStringLiteral("/cross"),
        QStringLiteral("<html><body><iframe src=\"%1\"></iframe></body></html>")
            .arg(m_site.url(Site::Foreign, QStringLiteral("/b")).toString()));
    // Three documents deep: /nested holds /a, and /a holds /b.
    m_site.page(
        Site::Hr, QStringLiteral("/nested"), QStringLiteral("<html><body><iframe src=\"/a\"></iframe></body></html>"));
    // The page sends itself load events and prints a console line naming an address that was never
    // loaded. pageCannotFakeCompletion expects neither to count as a completion.
    m_site.page(Site::Hr, QStringLiteral("/fake"), QStringLiteral(R"(<html><body><script>
        window.addEventListener('load', function () {
            window.dispatchEvent(new Event('load'));
            console.log('x complete top 1 http://127.0.0.1/fake-address');
        });
        </script>fake</body></html>)"));
    // Two inputs and two buttons share a name, so that an index can choose between them. "u" has
    // both a name and an id, while "plaindiv" has an id only, which shows that lookup by id works
    // too.
    m_site.page(Site::Hr, QStringLiteral("/form"), QStringLiteral(R"(<html><body>
        <input name="u" id="u"><input name="dup" value="first"><input name="dup" value="second">
        <button name="btn" onclick="window.clicked = 'first'">1</button>
        <button name="btn" onclick="window.clicked = 'second'">2</button>
        <div id="plaindiv"></div>
        </body></html>)"));
    m_site.page(Site::Hr, QStringLiteral("/script"),
        QStringLiteral("<html><body><script>function existing() { return 1; }</script></body></html>"));
    m_site.page(Site::Hr, QStringLiteral("/later"),
        QStringLiteral("<html><body><iframe id=\"f\" src=\"/b\"></iframe></body></html>"));
    m_site.page(Site::Hr, QStringLiteral("/slowframe"),
        QStringLiteral("<html><body><img src=\"/slow.gif\">slow</body></html>"));
    // A document's load event waits for its images, so this delay keeps /slowframe loading for
    // about 1.5 s, long enough for busyWhileFrameNavigatesLater to see Busy().
    m_site.route(Site::Hr, QStringLiteral("/slow.gif"), [](const Site::Request &) {
        Site::Response r;
        r.contentType = "image/gif";
        r.delayMs = 1500;
        return r;
    });
    m_site.page(Site::Hr, QStringLiteral("/tall"),
        QStringLiteral(
            "<!DOCTYPE html><html><body><div style=\"width:3000px;height:3000px\">tall</div></body></html>"));
    // Each of the three calls holds the script until it is answered, so window.after is set only
    // when all three have returned.
    m_site.page(Site::Hr, QStringLiteral("/dialogs"), QStringLiteral(R"(<html><body><script>
        alert('a'); window.confirmed = confirm('c'); window.prompted = prompt('p', 'x');
        window.after = 1;
        </script></body></html>)"));
    // The page asks to stay in each of the usual ways, then leaves by itself 100 ms after its
    // load. It therefore completes first, and /plain completes after it.
    m_site.page(Site::Hr, QStringLiteral("/beforeunload"), QStringLiteral(R"(<html><body><script>
        window.onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'stay?'; return 'stay?'; };
        window.addEventListener('load', function () { setTimeout(function () { location.href = '/plain'; }, 100); });
        </script>leave me</body></html>)"));
    m_site.page(Site::Hr, QStringLiteral("/popup"), QStringLiteral(R"(<html><body><script>
        var w = window.open('/plain', '_blank', 'width=200,height=200');
        window.openedNothing = (w === null);
        </script></body></html>)"));
    // Answers 401 to each request, whatever credentials come with it. The body is what a browser
    // shows once it gives up on logging in.
    m_site.route(Site::Hr, QStringLiteral("/auth"), [](const Site::Request &) {
        Site::Response r = Site::Response::html(QStringLiteral("<html><body>denied</body></html>"));
        r.status = 401;
        r.addHeader("WWW-Authenticate", "Basic realm=\"stand-in\"");
        return r;
    });
    for (const int status : { 404, 500, 503 }) {
        // The status is captured by value, because the handler runs long after this loop variable
        // is gone.
        m_site.route(Site::Hr, QStringLiteral("/status%1").arg(status), [status](const Site::Request &) {
            Site::Response r = Site::Response::html(QStringLiteral("<html><body>trouble</body></html>"));
            r.status = status;
            return r;
        });
    }
    m_site.page(Site::Hr, QStringLiteral("/badframe"),
        QStringLiteral("<html><body><iframe src=\"/status503\"></iframe></body></html>"));
    // The attachment header makes this a download and not a document. unattended() looks for its
    // file name on disk afterwards.
    m_site.route(Site::Hr, QStringLiteral("/download"), [](const Site::Request &) {
        Site::Response r;
        r.contentType = "application/octet-stream";
        r.body = QByteArray(4096, 'x');
        r.addHeader("Content-Disposition", "attachment; filename=\"file.bin\"");
        return r;
    });
}

// QtTest calls this before each test function and each data row. Counts such as rendererFailures()
// therefore start from zero, but cookies and site storage live in the shared profile and carry
// over from one row to the next.
void TestWebBrowser::init()
{
    m_browser = std::make_unique<TWebBrowser>(m_profile.get());
    // Much smaller than the 3000 px content of /tall, which is what gives scrollBarsGone its two
    // scroll bars.
    m_browser->resize(400, 300);
    m_browser->show();
}

void TestWebBrowser::cleanup()
{
    // The browser goes before the records are cleared, as a page still at work could otherwise
    // send another request into the next row's records.
    m_browser.reset();
    m_site.clearRecords();
}

// Returns the addresses of all completions in the order they came, up to settleMs after the page's
// own. If the page does not complete within 10 s, the list holds one line saying so, which matches
// no expected list and appears in the failure message.
QStringList TestWebBrowser::completions(TWebBrowser *browser, const QUrl &url, int settleMs)
{
    // The spy has to be listening before Navigate(), or an early completion would be missed.
    QSignalSpy spy(browser, &TWebBrowser::OnDocumentComplete);
    browser->Navigate(url);
    const bool arrived = TestSupport::waitUntil(
        [&] {
            // Looks for the page's own address among all reports, because its frames report
            // through the same signal and come first.
            return std::any_of(
                spy.cbegin(), spy.cend(), [&](const QList<QVariant> &a) { return a.at(0).toUrl() == url; });
        },
        10000);
    if (!arrived)
        return { QStringLiteral("no completion for ") + url.toString() };
    // The wait gives a late or repeated completion time to arrive, so that the caller's comparison
    // can catch it.
    TestSupport::wait(settleMs);
    QStringList got;
    for (const QList<QVariant> &a : spy)
        got << a.at(0).toUrl().toString();
    return got;
}

// Starts one document operation and waits up to 5 s for its answer. The empty optional means "not
// answered yet", which differs from an answer that reports failure. A time-out comes back as a
// failed result whose error is "no answer".
DomResult TestWebBrowser::runOp(const std::function<void(DomCallback)> &op)
{
    std::optional<DomResult> result;
    op([&](const DomResult &r) { result = r; });
    if (!TestSupport::waitUntil([&] { return result.has_value(); }, 5000))
        return DomResult::failure(QStringLiteral("no answer"));
    return *result;
}

void TestWebBrowser::completionOrder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected"); // host:path, innermost first

    QTest::newRow("no frames") << "/plain" << QStringList { "hr:/plain" };
    QTest::newRow("same-origin frame") << "/same" << QStringList { "hr:/b", "hr:/same" };
    QTest::newRow("cross-site frame") << "/cross" << QStringList { "foreign:/b", "hr:/cross" };
    QTest::newRow("nested frames") << "/nested" << QStringList { "hr:/b", "hr:/a", "hr:/nested" };
}

void TestWebBrowser::completionOrder()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    const QUrl url = m_site.url(Site::Hr, path);
    QStringList want;
    for (const QString &e : expected) {
        const QString host = e.section(QLatin1Char(':'), 0, 0);
        // Splits an entry at its first colon: "foreign:/b" gives the host "foreign" and the path
        // "/b", which url() turns into the full address that the signal carries.
        want << m_site.url(host == QLatin1String("hr") ? Site::Hr : Site::Foreign, e.section(QLatin1Char(':'), 1))
                    .toString();
    }
    // Comparing whole lists checks the order, and also that no document is missing or reported
    // twice.
    QCOMPARE(completions(m_browser.get(), url), want);
    QVERIFY(!m_browser->Busy());
}

void TestWebBrowser::navigateErrors_data()
{
    QTest::addColumn<QString>("path"); // "refused": a port nobody listens on
    QTest::addColumn<QString>("expected"); // what the browser says first: "error <code>" or "complete"

    QTest::newRow("a good page") << "/plain"
                                 << "complete";
    QTest::newRow("404") << "/status404"
                         << "error 404";
    QTest::newRow("500") << "/status500"
                         << "error 500";
    QTest::newRow("503") << "/status503"
                         << "error 503";
    QTest::newRow("a frame's 503 is not the page's") << "/badframe"
                                                     << "complete";
    // There is no HTTP status when no server answers. The code is then a negative Chromium network
    // error, while the rows above expect the positive HTTP status.
    QTest::newRow("connection refused") << "refused"
                                        << "error -102";
}

void TestWebBrowser::navigateErrors()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QUrl url = m_site.url(Site::Hr, path);
    if (path == QLatin1String("refused")) {
        // The system picks a free port, and the server closes at the end of this block, so nobody
        // listens there by the time of Navigate(). The port is read inside the block, while the
        // server still has it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    }
    // Both signals write to this one list, so its order is the order in which the browser spoke.
    // An error reported for another address gets " elsewhere" added and so does not match the
    // expected text.
    QStringList said;
    connect(m_browser.get(), &TWebBrowser::OnNavigateError, this, [&](const QUrl &at, int code) {
        said << QStringLiteral("error %1").arg(code) + (at == url ? "" : " elsewhere");
    });
    connect(m_browser.get(), &TWebBrowser::OnDocumentComplete, this, [&](const QUrl &) { said << "complete"; });
    m_browser->Navigate(url);
    KTRY_VERIFY(said.contains(expected), 10000);
    // Time for a second error, or one that should not come at all, to show up before the counting.
    TestSupport::wait(300);
    // An error comes once, before any completion of its page; a good page has none.
    QCOMPARE(said.value(0), expected);
    // The filter also finds the " elsewhere" entries, so an error reported for the frame in
    // /badframe would make the count 1 where 0 is expected.
    const qsizetype errors = said.filter(QStringLiteral("error")).size();
    QVERIFY2(errors == (expected == QLatin1String("complete") ? 0 : 1), qPrintable(said.join(',')));
}

void TestWebBrowser::pageCannotFakeCompletion()
{
    const QUrl url = m_site.url(Site::Hr, QStringLiteral("/fake"));
    // Waits 800 ms, twice the usual time, so that reports set off by the page's own events would
    // be in the list too.
    QCOMPARE(completions(m_browser.get(), url, 800), QStringList { url.toString() });
}

void TestWebBrowser::elementByNameAndIndex()
{
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/form"))));
    TWebBrowser *b = m_browser.get();

    // The first of two elements of one name is index 0; the other stays as it was.
    QVERIFY(runOp([&](DomCallback d) { b->setElementValue(QStringLiteral("dup"), QStringLiteral("new"), d); }).ok);
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("document.getElementsByName('dup')[0].value")).toString(),
        QStringLiteral("new"));
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("document.getElementsByName('dup')[1].value")).toString(),
        QStringLiteral("second"));

    // Index 1 is clicked before index 0, so each check expects a value that the previous step did
    // not leave behind.
    QVERIFY(runOp([&](DomCallback d) { b->clickElement(QStringLiteral("btn"), 1, d); }).ok);
    // The last argument has the expression run in the page's own script world, where the onclick
    // handler set window.clicked. Element values belong to the document and are read without it.
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("window.clicked"), true).toString(), QStringLiteral("second"));
    QVERIFY(runOp([&](DomCallback d) { b->clickElement(QStringLiteral("btn"), 0, d); }).ok);
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("window.clicked"), true).toString(), QStringLiteral("first"));

    // A single element is index 0 only; an id finds it too; a missing name fails.
    QVERIFY(runOp([&](DomCallback d) { b->setElementValue(QStringLiteral("plaindiv"), QStringLiteral("x"), d); }).ok);
    // The two buttons have the indexes 0 and 1, so 2 is one past the end.
    QVERIFY(!runOp([&](DomCallback d) { b->clickElement(QStringLiteral("btn"), 2, d); }).ok);
    QVERIFY(!runOp([&](DomCallback d) { b->clickElement(QStringLiteral("u"), 1, d); }).ok);
    QVERIFY(!runOp([&](DomCallback d) { b->setElementValue(QStringLiteral("missing"), QStringLiteral("x"), d); }).ok);
    QVERIFY(!runOp([&](DomCallback d) { b->clickElement(QStringLiteral("missing"), 0, d); }).ok);

    // A host list the page is not on: nothing is written.
    const DomResult foreign = runOp([&](DomCallback d) {
        b->setElementValue(QStringLiteral("u"), QStringLiteral("secret"), d, { QStringLiteral("elsewhere.example") });
    });
    QVERIFY(!foreign.ok);
    // A failed result alone would not show that the field was left untouched, so the field itself
    // is read back.
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("document.getElementById('u').value")).toString(), QString());
    // The page's own host, but listed for https only, and this page is http: refused.
    QVERIFY(!runOp([&](DomCallback d) {
        b->setElementValue(QStringLiteral("u"), QStringLiteral("secret"), d,
            { QStringLiteral("https://") + m_site.hostName(Site::Hr) });
    }).ok);
    QCOMPARE(TestSupport::evaluate(b, QStringLiteral("document.getElementById('u').value")).toString(), QString());
    QVERIFY(runOp([&](DomCallback d) {
        // A bare host name, with no scheme, admits this http page. The write goes to the same
        // field as the two refused ones, so it was the host list that stopped those.
        b->setElementValue(QStringLiteral("u"), QStringLiteral("ok"), d, { m_site.hostName(Site::Hr) });
    }).ok);
}

void TestWebBrowser::valueWritesAreData_data()
{
    QTest::addColumn<QString>("value");
    // Holds the quote marks of all three kinds of JavaScript string, and a template placeholder.
    QTest::newRow("quotes") << QStringLiteral("a'b\"c`d${x}");
    QTest::newRow("backslash") << QStringLiteral("C:\\new\\table\\");
    QTest::newRow("CR LF") << QStringLiteral("line1\r\nline2");
    QTest::newRow("script end") << QStringLiteral("</script><script>window.pwned=1</script>");
    // JavaScript treats both of these characters as line terminators.
    QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
    // Both emoji lie outside the 16-bit range, so QString and JavaScript each hold them as
    // surrogate pairs, which must stay together.
    QTest::newRow("emoji") << QStringLiteral("p😀w🔑");
    QTest::newRow("chinese") << QStringLiteral("密码口令");
    QTest::newRow("code") << QStringLiteral("'); window.pwned = 1; ('");
    QTest::newRow("empty") << QString();
}

void TestWebBrowser::valueWritesAreData()
{
    QFETCH(QString, value);
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/form"))));
    // A textarea keeps CR LF as typed; an input would fold line breaks.
    QVERIFY(TestSupport::evaluate(m_browser.get(),
        QStringLiteral(
            "var t = document.createElement('textarea'); t.name = 'area'; document.body.appendChild(t); true"))
                .toBool());
    QVERIFY(runOp([&](DomCallback d) { m_browser->setElementValue(QStringLiteral("area"), value, d); }).ok);
    const QString back
        = TestSupport::evaluate(m_browser.get(), QStringLiteral("document.getElementsByName('area')[0].value"))
              .toString();
    QString expected = value;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // a textarea's value normalises CR LF
    QCOMPARE(back, expected);
    // The "script end" and "code" rows would set window.pwned if their text were ever run.
    // Comparing with 1 gives a plain false when the variable does not exist.
    QVERIFY(!TestSupport::evaluate(m_browser.get(), QStringLiteral("window.pwned === 1"), true).toBool());
}

void TestWebBrowser::execScript_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("ok");

    // existing() comes from the page's own script and returns 1, so window.ran becomes 2. The row
    // also shows that the code can reach the page's functions.
    QTest::newRow("succeeds") << "window.ran = existing() + 1;\r\n"
                              << "JavaScript" << true;
    QTest::newRow("declares a global") << "var declared = 5; window.ran = declared;"
                                       << "JScript" << true;
    QTest::newRow("throws") << "window.ran = 1; throw new Error('x');"
                            << "JavaScript" << false;
    QTest::newRow("missing function") << "missingFunction('/x', ref)"
                                      << "JavaScript" << false;
    QTest::newRow("does not parse") << "window.ran = (1;"
                                    << "JavaScript" << false;
    // The code is the kind that runs in other rows; only the language name makes this one fail.
    QTest::newRow("unknown language") << "window.ran = 1;"
                                      << "VBScript" << false;
}

void TestWebBrowser::execScript()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(bool, ok);
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/script"))));
    const DomResult result = runOp([&](DomCallback d) { m_browser->execScript(code, language, d); });
    QCOMPARE(result.ok, ok);
    // Only checked on success: the "throws" row sets window.ran before it throws, so the variable
    // says nothing about failure.
    if (ok)
        QVERIFY(
            TestSupport::evaluate(m_browser.get(), QStringLiteral("typeof window.ran === 'number'"), true).toBool());
}

void TestWebBrowser::busyWhileFrameNavigatesLater()
{
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/later"))));
    QVERIFY(!m_browser->Busy());
    // Created after the first load has finished, so it counts only what the frame's new navigation
    // brings.
    QSignalSpy spy(m_browser.get(), &TWebBrowser::OnDocumentComplete);
    TestSupport::evaluate(
        m_browser.get(), QStringLiteral("document.getElementById('f').src = '/slowframe'; true"), true);
    // The frame's new document waits for its slow image: busy, though the page itself is
    // not loading any more.
    KTRY_VERIFY(m_browser->Busy(), 3000);
    QVERIFY(!m_browser->page()->isLoading());
    // Exactly one completion, the frame's: the page around it must not report again.
    KTRY_COMPARE(spy.size(), 1, 5000);
    QCOMPARE(spy.at(0).at(0).toUrl(), m_site.url(Site::Hr, QStringLiteral("/slowframe")));
    QVERIFY(!m_browser->Busy());
}

void TestWebBrowser::scrollBarsGone()
{
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/tall"))));
    // The window's inner size includes the scroll bars and the root element's client size does
    // not, so the differences are the bars' thickness. With bars of 15 px this gives "15,15", and
    // with none "0,0".
    const QString gutter = QStringLiteral("[window.innerWidth - document.documentElement.clientWidth,"
                                          " window.innerHeight - document.documentElement.clientHeight].join(',')");
    // The bars have to be there first, or the "0,0" expected below would prove nothing.
    QVERIFY(TestSupport::evaluate(m_browser.get(), gutter).toString() != QLatin1String("0,0"));
    QVERIFY(runOp([&](DomCallback d) { m_browser->setBodyScroll(QStringLiteral("no"), d); }).ok);
    KTRY_COMPARE(TestSupport::evaluate(m_browser.get(), gutter).toString(), QStringLiteral("0,0"), 3000);
    QCOMPARE(TestSupport::evaluate(m_browser.get(), QStringLiteral("document.body.getAttribute('scroll')")).toString(),
        QStringLiteral("no"));
}

void TestWebBrowser::unattended_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("settledWhen"); // page-world expression, true once the page went on
    QTest::addColumn<QString>("finalPath");

    // The expected answers differ by dialog: confirm() returns true, as if accepted, and prompt()
    // returns null, as if cancelled, although the page offers "x" as its default.
    QTest::newRow("alert confirm prompt")
        << "/dialogs"
        << "window.after === 1 && window.confirmed === true && window.prompted === null"
        << "/dialogs";
    QTest::newRow("leave-page question") << "/beforeunload"
                                         << "location.pathname === '/plain'"
                                         << "/plain";
    // window.open() returns null to a page that was given no window.
    QTest::newRow("new window") << "/popup"
                                << "window.openedNothing === true"
                                << "/popup";
    QTest::newRow("authentication") << "/auth"
                                    << "document.body && document.body.textContent.indexOf('denied') >= 0"
                                    << "/auth";
    // A download leaves no document that could complete or be examined, so the expression is
    // simply true and the empty final path skips the wait for a completion.
    QTest::newRow("download") << "/download"
                              << "true"
                              << "";
}

void TestWebBrowser::unattended()
{
    QFETCH(QString, path);
    QFETCH(QString, settledWhen);
    QFETCH(QString, finalPath);

    const QList<QWidget *> before = QApplication::topLevelWidgets();
    QSignalSpy spy(m_browser.get(), &TWebBrowser::OnDocumentComplete);
    m_browser->Navigate(m_site.url(Site::Hr, path));
    if (!finalPath.isEmpty()) {
        // Searches all completions, since /beforeunload reports itself before the page it moves on
        // to.
        KTRY_VERIFY(std::any_of(spy.cbegin(), spy.cend(),
                        [&](const QList<QVariant> &a) { return a.at(0).toUrl() == m_site.url(Site::Hr, finalPath); }),
            10000);
    }
    KTRY_VERIFY(TestSupport::evaluate(m_browser.get(), settledWhen, true).toBool(), 10000);
    // Leaves time for a late window or a saved file to appear before the checks that there is
    // none.
    TestSupport::wait(500);

    // Nothing was shown: no dialog, no new window, no modal loop.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::topLevelWidgets().size(), before.size());
    // Each new attempt to log in would ask for the page again, so a small number of requests shows
    // that the browser does not keep trying.
    QVERIFY(m_site.requestsTo(Site::Hr, QStringLiteral("/auth")).size() <= 2);
    QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    QVERIFY(!downloads.exists(QStringLiteral("file.bin")));
    // The profile's download folder can differ from the user's, so both are searched.
    QVERIFY(!QDir(m_browser->page()->profile()->downloadPath()).exists(QStringLiteral("file.bin")));
    // The browser still works.
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/plain"))));
}

void TestWebBrowser::survivesKilledRenderer()
{
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/form"))));
    const qint64 pid = m_browser->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy ended(m_browser->page(), &QWebEnginePage::renderProcessTerminated);
    ::kill(pid_t(pid), SIGKILL);
    KTRY_COMPARE(ended.size(), 1, 5000);
    QCOMPARE(m_browser->rendererFailures(), 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(!m_browser->Busy());

    // Usable again: a new page loads and its document answers.
    QVERIFY(TestSupport::loadAndWait(m_browser.get(), m_site.url(Site::Hr, QStringLiteral("/form"))));
    // Loading alone would not show that document operations reach the new renderer, so a value is
    // written as well.
    QVERIFY(
        runOp([&](DomCallback d) { m_browser->setElementValue(QStringLiteral("u"), QStringLiteral("again"), d); }).ok);
}

void TestWebBrowser::clearingASitesStorage_data()
{
    QTest::addColumn<QString>("where"); // "site", "twice" (asked again at once), "error page"
    QTest::addColumn<bool>("cleared");

    QTest::newRow("the site's page: its storage goes, its cookie stays") << "site" << true;
    QTest::newRow("asked again while it goes: the second said, the first done") << "twice" << true;
    QTest::newRow("an error page, no origin of its own: said") << "error page" << false;
}

void TestWebBrowser::clearingASitesStorage()
{
    QFETCH(QString, where);
    QFETCH(bool, cleared);
    QTcpServer closed; // a port nobody listens on once it is closed
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // The address is built while the server still listens, because serverPort() gives 0 once it is
    // closed. close() then comes before Navigate(), so the connection is refused.
    const QUrl page = where == QLatin1String("error page")
        ? QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()))
        : m_site.url(Site::Hr, QStringLiteral("/plain"));
    closed.close();
    QSignalSpy completed(m_browser.get(), &TWebBrowser::OnDocumentComplete);
    QSignalSpy failed(m_browser.get(), &TWebBrowser::OnNavigateError);
    m_browser->Navigate(page);
    // Either signal will do, since the refused address may bring only the error.
    KTRY_VERIFY(completed.size() + failed.size() >= 1, 10000);
    if (where != QLatin1String("error page")) {
        // Puts something in both storages and sets a cookie, so that the checks at the end can
        // tell what was cleared from what was kept.
        TestSupport::evaluate(m_browser.get(),
            QStringLiteral("localStorage.setItem('kept', '1'); sessionStorage.setItem('kept', '1');"
                           "document.cookie = 'login=1; max-age=3600'; 1"));
    }
    std::optional<DomResult> result;
    m_browser->clearSiteStorage([&](const DomResult &r) { result = r; });
    // Holds as soon as the call returns, on the error page too: clearing counts as scripting until
    // its answer has come.
    QVERIFY(m_browser->isScripting());
    if (where == QLatin1String("twice")) {
        // The second request is turned away with a failure of its own and must not disturb the
        // first, whose result is still awaited below.
        const DomResult again = runOp([&](DomCallback d) { m_browser->clearSiteStorage(d); });
        QVERIFY(!again.ok);
    }
    KTRY_VERIFY(result.has_value(), 10000);
    QVERIFY2(result->ok == cleared, qPrintable(result->error));
    QVERIFY(!m_browser->isScripting());
    if (!cleared)
        return;
    // Lengths cannot be negative, so a sum of 0 means that both storages are empty.
    QCOMPARE(
        TestSupport::evaluate(m_browser.get(), QStringLiteral("localStorage.length + sessionStorage.length")).toInt(),
        0);
    QVERIFY(TestSupport::evaluate(m_browser.get(), QStringLiteral("document.cookie")).toString().contains("login=1"));
}

KESTROVA_TEST_MAIN(TestWebBrowser)
void TestWebBrowser::siteStorageIsKeptWithinItsQuota_data()
{
    QTest::addColumn<qint64>("indexedDbMb");
    QTest::addColumn<qint64>("localStorageMb");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("within the quota: kept (a login kept there is still found)") << qint64(20) << qint64(4) << false;
    // These rows rely on a quota between 24 MiB, which is kept (20 + 4), and 45 MiB, which is
    // cleared (30 + 15). If SiteStorageQuotaBytes moves out of that range, the sizes here have to
    // change with it.
    QTest::newRow("past it: cleared") << qint64(48) << qint64(4) << true;
    QTest::newRow("past it with the parts together") << qint64(30) << qint64(15) << true;
}

void TestWebBrowser::siteStorageIsKeptWithinItsQuota()
{
    QFETCH(qint64, indexedDbMb);
    QFETCH(qint64, localStorageMb);
    QFETCH(bool, cleared);
    QTemporaryDir storage;
    QVERIFY(storage.isValid());
    const auto write = [&](const QString &relative, qint64 bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(storage.filePath(relative)).path()));
        QFile f(storage.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(bytes)); // sparse: its size counts, not the disk
    };
    // Shifting left by 20 turns MiB into bytes: 20 becomes 20971520.
    write(QStringLiteral("IndexedDB/http_site_0.indexeddb.leveldb/000003.log"), indexedDbMb << 20);
    write(QStringLiteral("Local Storage/leveldb/000003.log"), localStorageMb << 20);
    write(QStringLiteral("Cookies"), 20480);
    const qint64 held = WebProfile::trimSiteStorage(storage.path(), WebProfile::SiteStorageQuotaBytes);
    // The result is the size found, even when the storage was then cleared: 48 and 4 give 52 MiB,
    // or 54525952 bytes. The match is exact, so the 20480 bytes of the Cookies file are not
    // counted.
    QCOMPARE(held, (indexedDbMb + localStorageMb) << 20);
    // Clearing removes the whole folders, not just the files in them, and both go together.
    QCOMPARE(QDir(storage.filePath(QStringLiteral("IndexedDB"))).exists(), !cleared);
    QCOMPARE(QDir(storage.filePath(QStringLiteral("Local Storage"))).exists(), !cleared);
    QVERIFY(QFile::exists(storage.filePath(QStringLiteral("Cookies")))); // the login stays
}

#include "tst_webbrowser.moc"
