// Soak run: many refresh runs in the real windows, several at once, a share of them meeting
// a hostile site (a page that never answers, dialogs and pop-ups, authentication, a login
// that fails, a renderer that crashes). Prints a summary and fails when anything started
// is not accounted for.
//
//   kestrova-soak [--runs N] [--concurrency K]

#include "ProcessTree.h"
#include "ReadyPage.h"
#include "RefreshDriver.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>

#include <csignal>
#include <unistd.h>

namespace {

// What a run meets. Dialogs, Authentication, LoginFails and NeverAnswers each have their own
// redirect from the site's root; RendererCrash is served like Normal, and main kills its renderer
// instead.
enum class Variant { Normal, NeverAnswers, Dialogs, Authentication, LoginFails, RendererCrash };

// Goes by the last digit of the run number: 0 to 4 are normal and 5 to 9 each bring one kind of
// trouble, so run 17 meets Authentication, and 300 runs hold 150 normal ones and 30 of each other
// kind. Main opens odd runs hidden, so a digit moved here also changes which way its variant is
// opened.
Variant variantFor(int run)
{
    switch (run % 10) {
    case 5:
        return Variant::NeverAnswers;
    case 6:
        return Variant::Dialogs;
    case 7:
        return Variant::Authentication;
    case 8:
        return Variant::LoginFails;
    case 9:
        return Variant::RendererCrash;
    default:
        return Variant::Normal;
    }
}

// The root route keeps a reference to current and reads it at every request, so main steers the
// next window by assigning the variable, without installing routes again. A copy would freeze the
// site at the first variant.
void installHostileSite(StandInSite &site, const Variant &current)
{
    using R = StandInSite::Response;
    site.route(StandInSite::Hr, QStringLiteral("/"), [&current](const StandInSite::Request &r) {
        switch (current) {
        case Variant::NeverAnswers:
            return R::redirect(QStringLiteral("/hostile/never.aspx?") + QString::number(r.atMs));
        case Variant::Dialogs:
            return R::redirect(QStringLiteral("/hostile/dialogs.aspx"));
        case Variant::Authentication:
            return R::redirect(QStringLiteral("/hostile/auth.aspx"));
        case Variant::LoginFails:
            return R::redirect(QStringLiteral("/hostile/cLogin.aspx"));
        // Normal and RendererCrash: a session that is logged in goes to the member page, any other
        // to the login form.
        default:
            return R::redirect(
                r.sessionUser.isEmpty() ? QStringLiteral("/cLogin.aspx") : QStringLiteral("/member/Default.aspx"));
        }
    });
    site.route(StandInSite::Hr, QStringLiteral("/hostile/never.aspx"), [](const StandInSite::Request &) {
        R never;
        never.neverAnswer = true;
        return never;
    });
    // Each of the three dialogs holds the script until it is answered, so the two window.open
    // calls are reached only once all three are dealt with. The beforeunload handler then objects
    // to leaving the page.
    site.page(StandInSite::Hr, QStringLiteral("/hostile/dialogs.aspx"),
        QStringLiteral("<html><head>") + StandInSite::memberScript() + QStringLiteral(R"(<script>
        alert('hello'); confirm('sure?'); prompt('name?');
        window.open('/member/Default.aspx'); window.open('/', 'x', 'width=100,height=100');
        window.onbeforeunload = function (e) { e.returnValue = 'stay'; return 'stay'; };
        </script></head><body>dialogs</body></html>)"));
    // The 401 status and the WWW-Authenticate header belong together: the header is what makes the
    // engine ask for credentials instead of just showing the page.
    site.route(StandInSite::Hr, QStringLiteral("/hostile/auth.aspx"), [](const StandInSite::Request &) {
        R r = R::html(QStringLiteral("<html><body>who are you</body></html>"));
        r.status = 401;
        r.addHeader("WWW-Authenticate", "Basic realm=\"soak\"");
        return r;
    });
    // A login here never succeeds: the POST is sent back to the same page, which shows the form
    // again.
    site.route(StandInSite::Hr, QStringLiteral("/hostile/cLogin.aspx"), [](const StandInSite::Request &r) {
        if (r.method == "POST")
            return R::redirect(QStringLiteral("/hostile/cLogin.aspx?failed=1"));
        // The form's target is rewritten so that the login comes back to this route; otherwise it
        // would post to the ordinary login page, and the summary's count of failing posts would
        // miss it.
        return R::html(QStringLiteral("<html><body>")
            + StandInSite::loginForm().replace(QStringLiteral("/cLogin.aspx"), QStringLiteral("/hostile/cLogin.aspx"))
            + QStringLiteral("</body></html>"));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    Application app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        { QStringLiteral("runs"), QStringLiteral("refresh runs"), QStringLiteral("n"), QStringLiteral("300") });
    parser.addOption({ QStringLiteral("concurrency"), QStringLiteral("windows open at once"), QStringLiteral("k"),
        QStringLiteral("4") });
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    // At least 1, because with 0 the wait for a free place could never be met and every run would
    // sit out its full limit.
    const int concurrency = std::max(1, parser.value(QStringLiteral("concurrency")).toInt());
    QTextStream out(stdout);

    int failures = 0;
    {
        // The block ends the driver before the result line is printed; failures lives outside it
        // to carry the verdict over.
        RefreshDriver driver;
        Variant current = Variant::Normal;
        if (!driver.start()) {
            out << "could not start the stand-in site or the main window" << Qt::endl;
            return 1;
        }
        installHostileSite(driver.site(), current);
        // Room for a normal run on a loaded machine; the hostile runs end by it.
        const int watchdogMs = 10000;
        driver.runs().setTiming({ 300, watchdogMs });
        TestClock::setTimeOfDay(QTime(12, 0, 0));
        TestSupport::wait(2000);
        // The baseline for the process check at the end, taken after the wait so that start-up has
        // settled.
        const TreeSample atStart = sampleTree(getpid());

        int started = 0, closed = 0, crashed = 0;
        QElapsedTimer clock;
        clock.start();
        driver.setHeartbeat(true);
        // The stall is measured from here, which leaves the start-up above out of it.
        driver.resetStall();
        for (int run = 0; run < runs; ++run) {
            // Holds the number of open windows below the limit for up to 30 s. If that runs out
            // the loop goes on, and windows still open show up in the checks at the end.
            TestSupport::waitUntil([&] { return driver.openWindows() < concurrency; }, 3 * watchdogMs);
            current = variantFor(run);
            // Counted before the window opens; taken later, it could already include this window's
            // request, and the wait at the end of the loop would look for one more.
            const qsizetype asked = driver.site().requestsTo(StandInSite::Hr, QStringLiteral("/")).size();
            // Half the runs come from the schedule in hidden mode, half from the button.
            TFweb *w = nullptr;
            if (run % 2) {
                driver.setHidden(true);
                w = driver.openScheduledWindow();
                driver.setHidden(false);
            } else {
                w = driver.openWindow();
            }
            // A run without a window is not counted as started, so the first check below fails for
            // it.
            if (!w) {
                out << "soak: run " << run << " opened no window" << Qt::endl;
                continue;
            }
            ++started;
            QObject::connect(w, &QObject::destroyed, &driver, [&closed] { ++closed; });
            if (current == Variant::RendererCrash) {
                // In the middle of the run: as its first page has come and the run acts on it
                // (a moment of the run's own, however quickly the machine gets there).
                TWebBrowser *browser = w->WebBrowser1;
                QObject::connect(
                    browser, &TWebBrowser::OnDocumentComplete, browser,
                    [browser, &crashed] {
                        const qint64 pid = browser->page()->renderProcessPid();
                        // The test for a positive pid matters: kill with 0 would signal the whole
                        // process group, this program included.
                        if (pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0)
                            ++crashed;
                    },
                    Qt::SingleShotConnection);
            }
            // The window's first request sees its variant before the next one is chosen: the
            // next waits for that request, however late a loaded machine sends it.
            TestSupport::waitUntil(
                [&] { return driver.site().requestsTo(StandInSite::Hr, QStringLiteral("/")).size() > asked; },
                3 * watchdogMs);
        }
        const bool allClosed = driver.waitAllClosed(watchdogMs + 5000);
        // Time for engine processes to exit before the sample; the summary names these 5 s, so
        // change both together.
        TestSupport::wait(5000);
        const TreeSample atEnd = sampleTree(getpid());
        const qint64 stall = driver.longestStallMs();

        int accepted = 0;
        for (const StandInSite::Login &l : driver.site().logins())
            accepted += l.accepted ? 1 : 0;
        const int left = driver.openWindows();
        // The pane keeps its renderer, and so does the page kept ready for the next run;
        // nothing else may be left.
        const int renderersLeft = atEnd.renderers - 1 - (driver.runs().readyPage().isReady() ? 1 : 0);

        out << "soak: runs started " << started << " of " << runs << " (" << concurrency << " at once, "
            << double(clock.elapsed()) / 1000.0 << " s)" << Qt::endl;
        out << "soak: logins " << driver.site().logins().size() << " attempted, " << accepted << " accepted"
            << Qt::endl;
        int failedPosts = 0;
        // The list also holds the GETs that fetched the form, so only POSTs are counted.
        for (const StandInSite::Request &r :
            driver.site().requestsTo(StandInSite::Hr, QStringLiteral("/hostile/cLogin.aspx")))
            failedPosts += r.method == "POST" ? 1 : 0;
        out << "soak: logins into the failing login page " << failedPosts << Qt::endl;
        out << "soak: refresh calls recorded " << driver.site().refreshes().size() << Qt::endl;
        out << "soak: renderers killed " << crashed << Qt::endl;
        out << "soak: windows closed " << closed << ", left open " << left << Qt::endl;
        out << "soak: engine renderers left 5 s after the last window closed " << renderersLeft
            << " (besides the pane's)" << Qt::endl;
        out << "soak: processes in the tree " << atStart.processes << " at start, " << atEnd.processes << " at end"
            << Qt::endl;
        out << "soak: memory (PSS of the tree) " << atStart.pssKb / 1024 << " MB at start, " << atEnd.pssKb / 1024
            << " MB at end" << Qt::endl;
        out << "soak: longest event-loop stall " << stall << " ms" << Qt::endl;

        // Notes a failure and goes on, so one soak reports all its failed checks.
        const auto expect = [&](bool ok, const char *what) {
            if (!ok) {
                ++failures;
                out << "soak: FAILED: " << what << Qt::endl;
            }
        };
        expect(started == runs, "every run started");
        expect(allClosed && left == 0 && closed == started, "every window closed");
        expect(renderersLeft <= 0, "no renderer left behind");
        // The first crash variant is run 9, so fewer than ten runs have none to kill.
        expect(runs < 10 || crashed > 0, "renderers were killed in the middle of runs");
        expect(atEnd.processes <= atStart.processes, "no process left behind");
        expect(stall < 2000, "the main window answered throughout");
        // At least half the runs are normal: 15 runs hold 10 normal ones, and 7 refreshes are
        // asked for.
        expect(driver.site().refreshes().size() >= qsizetype(runs / 2), "the normal runs refreshed");
        expect(QApplication::activeModalWidget() == nullptr, "no dialog");
        TestClock::restore();
    }
    // The whole soak counts as one test, so three failed checks still print 0 passed, 1 failed.
    out << (failures ? 0 : 1) << " passed, " << (failures ? 1 : 0) << " failed" << Qt::endl;
    return failures ? 1 : 0;
}
