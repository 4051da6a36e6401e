// Speed and memory of the program, printed one figure per line: refresh latency, CPU per
// run, memory of the whole process tree in its states, idle CPU in the tray, start-up.
//
//   kestrova-bench [--runs N] [--long-runs N] [--idle-seconds S] [--skip-startup]

#include "ProcessTree.h"
#include "ProgramRunner.h"
#include "RefreshDriver.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

namespace {

QTextStream out(stdout);

void report(const QString &name, const QString &figure, const QString &target = {})
{
    out << name << ": " << figure;
    if (!target.isEmpty())
        out << "  [target " << target << "]";
    out << Qt::endl;
}

double pssMb()
{
    // Let renderers of closed windows finish exiting first.
    return double(sampleTree(getpid()).pssKb) / 1024.0;
}

void startup(int runs, StandInSite &site)
{
    // From exec to the pane's page fully loaded (its last picture requested), watched from
    // the site's side only, so that the measuring costs the program nothing.
    QList<double> loaded;
    for (int i = 0; i < runs; ++i) {
        site.clearRecords();
        ProgramRunner program;
        program.setSites(site.config());
        qint64 doneAt = -1;
        auto conn = QObject::connect(&site, &StandInSite::requestReceived, &site, [&](const StandInSite::Request &r) {
            if (r.path == QLatin1String("/pane-done.gif") && doneAt < 0)
                doneAt = r.atMs;
        });
        const qint64 execAt = site.elapsedMs();
        program.launch();
        TestSupport::waitUntil([&] { return doneAt >= 0; }, 20000);
        QObject::disconnect(conn);
        if (doneAt >= 0)
            loaded << double(doneAt - execAt) / 1000.0;
        program.kill();
        TestSupport::wait(500);
    }
    report(QStringLiteral("startup_pane_loaded_s"), describe(loaded, QStringLiteral("s")), QStringLiteral("<= 0.6 s"));
}

} // namespace

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    Application app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("runs"), QStringLiteral("runs per latency figure"), QStringLiteral("n"),
        QStringLiteral("10") });
    parser.addOption({ QStringLiteral("long-runs"), QStringLiteral("runs for the growth figure"), QStringLiteral("n"),
        QStringLiteral("200") });
    parser.addOption({ QStringLiteral("idle-seconds"), QStringLiteral("idle CPU window"), QStringLiteral("s"),
        QStringLiteral("60") });
    parser.addOption({ QStringLiteral("skip-startup"), QStringLiteral("leave out the start-up figure") });
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int longRuns = parser.value(QStringLiteral("long-runs")).toInt();
    const int idleSeconds = parser.value(QStringLiteral("idle-seconds")).toInt();

    int rc = 0;
    {
        RefreshDriver driver;
        if (!driver.start()) {
            out << "could not start the stand-in site or the main window" << Qt::endl;
            return 1;
        }
        TFMain *main = driver.main().get();
        out << "# kestrova-bench: " << runs << " runs per figure; machine: " << QThread::idealThreadCount() << " cores"
            << Qt::endl;

        if (!parser.isSet(QStringLiteral("skip-startup")))
            startup(std::max(3, runs / 2), driver.site());

        TestSupport::wait(3000);
        report(
            QStringLiteral("pss_idle_main_window_mb"), QString::number(pssMb(), 'f', 1), QStringLiteral("<= 250 MB"));

        // Latency and CPU per run. The close timer is shortened so that runs follow each
        // other quickly; it does not change what a run costs before it.
        driver.runs().setTiming({ 500, 60000 });
        QList<double> loggedOut, loggedIn, cpu;
        for (int i = 0; i < runs; ++i) {
            driver.forgetLogin();
            TestSupport::wait(300);
            const double cpuBefore = sampleTree(getpid()).cpuSeconds;
            const qint64 ms = driver.timedRefresh();
            driver.waitAllClosed(15000);
            TestSupport::wait(1500); // the renderer exits
            cpu << sampleTree(getpid()).cpuSeconds - cpuBefore;
            if (ms >= 0)
                loggedOut << double(ms) / 1000.0;
        }
        for (int i = 0; i < runs; ++i) {
            TestSupport::wait(300);
            const qint64 ms = driver.timedRefresh();
            driver.waitAllClosed(15000);
            if (ms >= 0)
                loggedIn << double(ms) / 1000.0;
        }
        report(QStringLiteral("latency_logged_out_s"), describe(loggedOut, QStringLiteral("s")),
            QStringLiteral("<= 0.20 s"));
        report(QStringLiteral("latency_logged_in_s"), describe(loggedIn, QStringLiteral("s")));
        report(QStringLiteral("cpu_per_run_s"), describe(cpu, QStringLiteral("s")), QStringLiteral("<= 0.30 s"));

        // The same run in hidden mode (a scheduled tick with 隐蔽): the window sits above the
        // screen, and its page still runs and paints as a visible one.
        QList<double> hiddenCpu;
        driver.setHidden(true);
        TestClock::setTimeOfDay(QTime(12, 0, 0));
        for (int i = 0; i < runs; ++i) {
            driver.forgetLogin();
            TestSupport::wait(300);
            const double cpuBefore = sampleTree(getpid()).cpuSeconds;
            const qsizetype before = driver.site().refreshes().size();
            driver.openScheduledWindow();
            TestSupport::waitUntil([&] { return driver.site().refreshes().size() > before; }, 15000);
            driver.waitAllClosed(15000);
            TestSupport::wait(1500); // the renderer exits
            hiddenCpu << sampleTree(getpid()).cpuSeconds - cpuBefore;
        }
        TestClock::restore();
        driver.setHidden(false);
        report(QStringLiteral("cpu_per_run_hidden_s"), describe(hiddenCpu, QStringLiteral("s")));

        // Memory with refresh windows open.
        TestSupport::wait(2000);
        const double idle = pssMb();
        driver.runs().setTiming({ 30000, 60000 });
        const qsizetype refreshed = driver.site().refreshes().size();
        driver.openWindow();
        TestSupport::waitUntil([&] { return driver.site().refreshes().size() > refreshed; }, 15000);
        TestSupport::wait(1000);
        const double one = pssMb();
        report(QStringLiteral("pss_one_window_open_mb"),
            QStringLiteral("%1 (+%2 over idle)").arg(one, 0, 'f', 1).arg(one - idle, 0, 'f', 1),
            QStringLiteral("+120 MB per window"));
        for (int i = 0; i < 4; ++i)
            driver.openWindow();
        TestSupport::waitUntil([&] { return driver.site().refreshes().size() >= refreshed + 5; }, 20000);
        TestSupport::wait(1000);
        const double five = pssMb();
        report(QStringLiteral("pss_five_windows_open_mb"),
            QStringLiteral("%1 (+%2 per window)").arg(five, 0, 'f', 1).arg((five - idle) / 5, 0, 'f', 1),
            QStringLiteral("+120 MB per window"));
        driver.runs().endAll();
        TestSupport::wait(2000);

        // Growth over many runs.
        driver.runs().setTiming({ 200, 60000 });
        driver.timedRefresh();
        driver.waitAllClosed(15000);
        TestSupport::wait(2000);
        const double afterFirst = pssMb();
        QElapsedTimer longClock;
        longClock.start();
        for (int i = 1; i < longRuns; ++i) {
            driver.timedRefresh();
            driver.waitAllClosed(15000);
        }
        TestSupport::wait(3000);
        const double afterMany = pssMb();
        report(QStringLiteral("pss_after_first_run_mb"), QString::number(afterFirst, 'f', 1));
        report(QStringLiteral("pss_after_%1_runs_mb").arg(longRuns),
            QStringLiteral("%1 (%2%3 % over the first; %4 s)")
                .arg(afterMany, 0, 'f', 1)
                .arg(afterMany >= afterFirst ? QStringLiteral("+") : QString())
                .arg((afterMany / afterFirst - 1) * 100, 0, 'f', 1)
                .arg(double(longClock.elapsed()) / 1000.0, 0, 'f', 0),
            QStringLiteral("within 10 %"));

        // Idle in the tray.
        main->showMinimized();
        TestSupport::waitUntil([&] { return !main->isVisible(); }, 5000);
        report(QStringLiteral("main_window_in_tray"),
            main->isVisible() ? QStringLiteral("no (minimised only)") : QStringLiteral("yes"));
        TestSupport::wait(3000);
        report(QStringLiteral("pss_idle_in_tray_mb"), QString::number(pssMb(), 'f', 1), QStringLiteral("<= 170 MB"));
        driver.setHeartbeat(false);
        const double cpuBefore = sampleTree(getpid()).cpuSeconds;
        TestSupport::wait(idleSeconds * 1000);
        const double idleCpu = (sampleTree(getpid()).cpuSeconds - cpuBefore) / idleSeconds * 100.0;
        report(QStringLiteral("cpu_idle_in_tray_percent"),
            QStringLiteral("%1 % over %2 s").arg(idleCpu, 0, 'f', 2).arg(idleSeconds), QStringLiteral("<= 0.1 %"));
        report(QStringLiteral("renderers_left"), QString::number(sampleTree(getpid()).renderers),
            QStringLiteral("0 (the pane is freed in the tray)"));
        rc = 0;
    }
    return rc;
}
