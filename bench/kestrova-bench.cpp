// Speed and memory of the program, printed one figure per line, each beside the figure
// before this round's work and its target: refresh latency, CPU per run, start-up beside a
// bare engine window's, and the real program in the tray (memory per process, idle CPU), as
// root with the sandbox off and as an ordinary user with it on; then the memory of the
// windows in their states and over many runs.
//
//   kestrova-bench [--runs N] [--long-runs N] [--idle-seconds S] [--skip-startup] [--skip-tray]
//                  [--peer SCRIPT [--peer-browser CHROMIUM]]
//
// With --peer, each refresh run of the program is followed by one of the peer (a headless
// Chromium kept running under Playwright, a page per refresh) on the same stand-in site, and
// the latency and CPU figures are also given as ratios to the peer's of the same sitting.

#include "BareFlow.h"
#include "Clock.h"
#include "PeerDriver.h"
#include "ProcessTree.h"
#include "ProgramRunner.h"
#include "RefreshDriver.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "WeekView.h"
#include "uvlok.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <numeric>

#include <ctime>
#include <unistd.h>

#ifndef KESTROVA_BARE_ENGINE
#error "KESTROVA_BARE_ENGINE must name the bare engine window's executable"
#endif

namespace {

QTextStream out(stdout);

// The figures of the program as it was before this round (commit 2c94945), measured by this
// bench on this project's 2-core machine, quiet, in the sitting of bench/README.md's table.
const QHash<QString, QString> Before {
    { QStringLiteral("startup_pane_loaded_s"), QStringLiteral("0.883 s") },
    { QStringLiteral("startup_floor_s"), QStringLiteral("0.710 s") },
    { QStringLiteral("startup_over_floor"), QStringLiteral("1.24") },
    { QStringLiteral("tray_root_no_sandbox_started_minimized_private_dirty_mb"), QStringLiteral("45.4") },
    { QStringLiteral("tray_root_no_sandbox_after_a_run_private_dirty_mb"), QStringLiteral("78.8") },
    { QStringLiteral("tray_root_no_sandbox_idle_cpu_percent"), QStringLiteral("0.166 %") },
    { QStringLiteral("tray_user_sandbox_started_minimized_private_dirty_mb"), QStringLiteral("38.0") },
    { QStringLiteral("tray_user_sandbox_after_a_run_private_dirty_mb"), QStringLiteral("70.6") },
    { QStringLiteral("tray_user_sandbox_idle_cpu_percent"), QStringLiteral("0.078 %") },
    { QStringLiteral("pss_idle_main_window_mb"), QStringLiteral("243.0") },
    { QStringLiteral("latency_logged_out_s"), QStringLiteral("0.210 s") },
    { QStringLiteral("latency_logged_in_s"), QStringLiteral("0.154 s") },
    { QStringLiteral("cpu_per_run_s"), QStringLiteral("0.380 s") },
    { QStringLiteral("cpu_per_run_hidden_s"), QStringLiteral("0.350 s") },
    { QStringLiteral("pss_one_window_open_mb"), QStringLiteral("+9.1") },
    { QStringLiteral("pss_five_windows_open_mb"), QStringLiteral("+16.6 per window") },
    { QStringLiteral("pss_idle_in_tray_mb"), QStringLiteral("263.3") },
};

void report(const QString &name, const QString &figure, const QString &target = {})
{
    out << name << ": " << figure;
    const QString before = Before.value(name);
    if (!before.isEmpty() || !target.isEmpty()) {
        out << "  [";
        if (!before.isEmpty())
            out << "before " << before << (target.isEmpty() ? "" : "; ");
        if (!target.isEmpty())
            out << "target " << target;
        out << "]";
    }
    out << Qt::endl;
}

double pssMb()
{
    // Let renderers of closed windows finish exiting first.
    return double(sampleTree(getpid()).pssKb) / 1024.0;
}

QString megabytes(qint64 kb)
{
    return QString::number(double(kb) / 1024.0, 'f', 1);
}

// Memory only the tree holds, in all and per process.
QString privateDirty(const TreeSample &tree)
{
    QStringList parts;
    qint64 kb = 0;
    for (const ProcessFigure &p : tree.members) {
        parts << QStringLiteral("%1 %2").arg(p.kind, megabytes(p.privateDirtyKb));
        kb += p.privateDirtyKb;
    }
    return QStringLiteral("%1 (%2)").arg(megabytes(kb), parts.join(QStringLiteral(", ")));
}

// Milliseconds from the start of a process until the site serves the pane page's last
// picture; -1 when it never did.
qint64 timeToPaneLoaded(StandInSite &site, const std::function<bool()> &launch)
{
    site.clearRecords();
    qint64 doneAt = -1;
    QObject here; // the records are read on this thread, wherever the site serves from
    auto conn = QObject::connect(&site, &StandInSite::requestReceived, &here, [&](const StandInSite::Request &r) {
        if (r.path == QLatin1String("/pane-done.gif") && doneAt < 0)
            doneAt = r.atMs;
    });
    const qint64 execAt = site.elapsedMs();
    if (launch())
        TestSupport::waitUntil([&] { return doneAt >= 0; }, 20000);
    QObject::disconnect(conn);
    return doneAt < 0 ? -1 : doneAt - execAt;
}

// Where a logged-out run's latency goes, read off the site's records: the moments, from
// the run's start, at which the site was asked for the start page, the login page, the
// login, the member page and the refresh (-1 for one that did not come).
QList<qint64> loginPhases(const StandInSite &site, qint64 fromMs)
{
    const QList<std::pair<QByteArray, QString>> steps = { { "GET", QStringLiteral("/") },
        { "GET", QStringLiteral("/cLogin.aspx") }, { "POST", QStringLiteral("/cLogin.aspx") },
        { "GET", QStringLiteral("/member/Default.aspx") }, { "GET", QStringLiteral("/Ajax.ashx") } };
    QList<qint64> at(steps.size(), -1);
    for (const StandInSite::Request &r : site.requests()) {
        if (r.host != StandInSite::Hr || r.atMs < fromMs)
            continue;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (at[i] < 0 && r.method == steps[i].first && r.path == steps[i].second)
                at[i] = r.atMs - fromMs;
        }
    }
    return at;
}

QString describePhases(const QList<QList<qint64>> &runs)
{
    const QStringList names = { QStringLiteral("start page"), QStringLiteral("login page"), QStringLiteral("login"),
        QStringLiteral("member page"), QStringLiteral("refresh") };
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QList<double> at;
        for (const QList<qint64> &run : runs) {
            if (run.value(i, -1) >= 0)
                at << double(run.at(i));
        }
        parts << QStringLiteral("%1 %2 ms").arg(names.at(i)).arg(median(at), 0, 'f', 0);
    }
    return parts.join(QStringLiteral(", "))
        + QStringLiteral(" (medians, each asked of the site this long after the start)");
}

void startup(int runs, StandInSite &site)
{
    // From exec to the pane's page fully loaded (its last picture requested), watched from
    // the site's side only, so that the measuring costs the program nothing. Beside it, in
    // turns, a bare engine window loading the same page: the engine's own floor.
    QList<double> loaded, floor;
    for (int i = 0; i < runs; ++i) {
        {
            ProgramRunner program;
            program.setSites(site.config());
            const qint64 ms = timeToPaneLoaded(site, [&] { return program.launch(); });
            if (ms >= 0)
                loaded << double(ms) / 1000.0;
            program.kill();
        }
        TestSupport::wait(500);
        {
            ProgramRunner home; // its private folders, for the engine's data
            QProcess bare;
            bare.setProcessEnvironment(home.environment());
            const qint64 ms = timeToPaneLoaded(site, [&] {
                bare.start(QStringLiteral(KESTROVA_BARE_ENGINE), { site.config().informationPage().toString() });
                return bare.waitForStarted(5000);
            });
            if (ms >= 0)
                floor << double(ms) / 1000.0;
            TestSupport::stopProcess(bare);
        }
        TestSupport::wait(500);
    }
    report(QStringLiteral("startup_pane_loaded_s"), describe(loaded, QStringLiteral("s")),
        QStringLiteral("<= 1.2 x startup_floor_s"));
    report(QStringLiteral("startup_floor_s"), describe(floor, QStringLiteral("s")));
    if (!loaded.isEmpty() && !floor.isEmpty())
        report(QStringLiteral("startup_over_floor"), QString::number(median(loaded) / median(floor), 'f', 2),
            QStringLiteral("<= 1.2"));
}

// The real program in the tray, in one configuration: after a start in the tray, and after
// a manual refresh run with the window then sent to the tray; then idle there.
void tray(StandInSite &site, const QString &config, const QString &user, int idleSeconds)
{
    const auto program = [&](const QStringList &arguments) {
        auto runner = std::make_unique<ProgramRunner>();
        runner->setSites(site.config());
        runner->setSetting(QStringLiteral("UserName"), RefreshDriver::User);
        runner->setSetting(QStringLiteral("PSW"), RefreshDriver::Password);
        runner->setArguments(arguments);
        if (!user.isEmpty()) {
            if (!runner->setUser(user))
                return std::unique_ptr<ProgramRunner>();
            // The engine's sandbox on; no session bus (that of the bench is not its own).
            runner->unsetEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
            runner->setEnvironment(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                runner->environment()
                    .value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                    .remove(QStringLiteral("--no-sandbox")));
            runner->setEnvironment(
                QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        }
        return runner;
    };
    const QString prefix = QStringLiteral("tray_") + config;
    const auto settled = [](ProgramRunner &p) {
        TestSupport::wait(3000);
        TestSupport::waitUntil([&] { return sampleTree(p.pid(), 0, Sampling::CpuOnly).renderers == 0; }, 10000);
        return sampleTree(p.pid());
    };

    {
        std::unique_ptr<ProgramRunner> minimized = program({ QStringLiteral("--minimized") });
        if (!minimized) {
            report(prefix, QStringLiteral("skipped: running as %1 needs root and that user").arg(user));
            return;
        }
        if (!minimized->launch()
            || !TestSupport::waitUntil([&] { return !minimized->trayIconWindow().isEmpty(); }, 20000)) {
            report(prefix, QStringLiteral("skipped: no tray icon came (%1)").arg(minimized->errorOutput().trimmed()));
            return;
        }
        report(prefix + QStringLiteral("_started_minimized_private_dirty_mb"), privateDirty(settled(*minimized)));
    }

    std::unique_ptr<ProgramRunner> p = program({});
    if (!p->start(20000)) {
        report(prefix, QStringLiteral("skipped: no main window came (%1)").arg(p->errorOutput().trimmed()));
        return;
    }
    TestSupport::waitUntil(
        [&] { return !site.requestsTo(StandInSite::Publisher, QStringLiteral("/pane-done.gif")).isEmpty(); }, 15000);
    const qsizetype before = site.refreshes().size();
    p->click(p->mainWindow(), 16 + 37, 8 + 12); // 手动
    const bool refreshed = TestSupport::waitUntil([&] { return site.refreshes().size() > before; }, 20000);
    TestSupport::waitUntil([&] { return p->otherWindows().isEmpty(); }, 20000);
    p->minimize(p->mainWindow());
    TestSupport::waitUntil([&] { return p->visibleMainWindow().isEmpty(); }, 10000);
    const TreeSample tree = settled(*p);
    report(prefix + QStringLiteral("_after_a_run_private_dirty_mb"),
        refreshed ? privateDirty(tree) : QStringLiteral("no refresh came"),
        user.isEmpty() ? QStringLiteral("<= 45 MB") : QStringLiteral("<= 35 MB"));
    // Idle: the first span takes in what the engine still does after a run (its cookie
    // store writes 30 s after a change, its idle worker threads end); the second is the
    // tray as it stays until the next run.
    TreeSample from = sampleTree(p->pid(), 0, Sampling::CpuOnly);
    for (const QString &span : { QStringLiteral("_idle_cpu_percent"), QStringLiteral("_idle_later_cpu_percent") }) {
        TestSupport::wait(idleSeconds * 1000);
        const TreeSample to = sampleTree(p->pid(), 0, Sampling::CpuOnly);
        const QHash<QString, qint64> byThread = threadCpuNsByName(from, to);
        const qint64 idleNs = std::accumulate(byThread.cbegin(), byThread.cend(), qint64(0));
        report(prefix + span,
            QStringLiteral("%1 % over %2 s (%3)")
                .arg(double(idleNs) / 1e9 / idleSeconds * 100.0, 0, 'f', 3)
                .arg(idleSeconds)
                .arg(busiestThreads(byThread, 4)),
            QStringLiteral("<= 0.02 %"));
        from = to;
    }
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
    parser.addOption({ QStringLiteral("skip-startup"), QStringLiteral("leave out the start-up figures") });
    parser.addOption({ QStringLiteral("skip-tray"), QStringLiteral("leave out the real program in the tray") });
    parser.addOption({ QStringLiteral("peer"), QStringLiteral("the peer's script, run by node, beside every run"),
        QStringLiteral("script") });
    parser.addOption({ QStringLiteral("peer-browser"), QStringLiteral("the Chromium the peer drives"),
        QStringLiteral("path"), QStandardPaths::findExecutable(QStringLiteral("chromium")) });
    parser.addOption({ QStringLiteral("site-on-main-thread"),
        QStringLiteral("serve the stand-in site from the program's main thread, as the bench did before") });
    parser.process(app);
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int longRuns = parser.value(QStringLiteral("long-runs")).toInt();
    const int idleSeconds = parser.value(QStringLiteral("idle-seconds")).toInt();

    int rc = 0;
    {
        RefreshDriver driver;
        const bool siteShared = parser.isSet(QStringLiteral("site-on-main-thread"));
        if (!driver.start(siteShared ? RefreshDriver::SitePlace::MainThread : RefreshDriver::SitePlace::OwnThread)) {
            out << "could not start the stand-in site or the main window" << Qt::endl;
            return 1;
        }
        TFMain *main = driver.main().get();
        out << "# kestrova-bench: " << runs << " runs per figure; machine: " << QThread::idealThreadCount()
            << " cores; the stand-in site serves from " << (siteShared ? "the main thread" : "a thread of its own")
            << Qt::endl;

        if (!parser.isSet(QStringLiteral("skip-startup")))
            startup(std::max(3, runs / 2), driver.site());
        if (!parser.isSet(QStringLiteral("skip-tray"))) {
            tray(driver.site(), QStringLiteral("root_no_sandbox"), QString(), idleSeconds);
            tray(driver.site(), QStringLiteral("user_sandbox"), QStringLiteral("nobody"), idleSeconds);
        }

        TestSupport::wait(3000);
        report(
            QStringLiteral("pss_idle_main_window_mb"), QString::number(pssMb(), 'f', 1), QStringLiteral("<= 250 MB"));

        // Drawing the week of 最近记录… from a full history (1000 runs over seven days).
        {
            QList<RunRecord> many;
            const QDateTime now = Clock::now();
            for (int i = 0; i < 1000; ++i) {
                RunRecord r;
                r.started = now.addSecs(-qint64(i) * 600);
                r.outcome = i % 17 == 0 ? RunOutcome::SiteUnreachable : RunOutcome::Refreshed;
                many.prepend(r);
            }
            WeekView week;
            week.resize(640, week.sizeHint().height());
            week.setRuns(many);
            QList<double> drawn;
            for (int i = 0; i < 15; ++i) {
                QElapsedTimer clock;
                clock.start();
                const QPixmap picture = week.grab();
                drawn << double(clock.nsecsElapsed()) / 1e6;
            }
            report(QStringLiteral("week_draw_1000_runs_ms"), describe(drawn, QStringLiteral("ms"), 2),
                QStringLiteral("well under 50 ms"));
        }

        // Latency and CPU per run, with the windows' real timings: a run ends once its facts
        // are in.
        driver.runs().setTiming({ 10000, 60000 });
        QList<double> loggedOut, loggedIn, cpu;
        // The peer, run for run beside the program.
        auto peer = std::make_unique<PeerDriver>();
        bool withPeer = false;
        if (parser.isSet(QStringLiteral("peer"))) {
            withPeer = peer->start(parser.value(QStringLiteral("peer")), parser.value(QStringLiteral("peer-browser")),
                driver.site().config().hrStartPage(), RefreshDriver::User, RefreshDriver::Password);
            if (!withPeer)
                report(QStringLiteral("peer"), QStringLiteral("skipped: %1").arg(peer->why()));
        }
        // The bench's own tree, the peer left out; its CPU alone, so that the sample's own
        // reading is not counted in the run.
        const auto ownTree = [&] { return sampleTree(getpid(), peer ? peer->pid() : 0, Sampling::CpuOnly); };
        {
            // What one sample costs the bench itself (about half of it falls inside a run's span).
            const auto threadCpuNs = [] {
                timespec t {};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
            };
            const qint64 from = threadCpuNs();
            for (int i = 0; i < 10; ++i)
                ownTree();
            report(QStringLiteral("bench_cpu_sample_ms"),
                QString::number(double(threadCpuNs() - from) / 1e6 / 10, 'f', 2),
                QStringLiteral("small beside the CPU per run"));
        }
        QList<double> peerOut, peerIn, peerCpu;
        QList<QList<qint64>> phases, peerPhases;
        // How long a run's window (the peer's page) lives, from the click to its close.
        QList<double> lifetime, peerLifetime;
        const auto peerRun = [&](QList<double> &latency, QList<double> *cpuFigures) {
            TestSupport::wait(300);
            const TreeSample before = sampleTree(peer->pid(), 0, Sampling::CpuOnly);
            bool ran = false;
            QElapsedTimer lived;
            const qint64 ms = driver.timeToRefresh([&] {
                lived.start();
                ran = peer->run();
                if (ran && cpuFigures)
                    peerLifetime << double(lived.elapsed()) / 1000.0;
            });
            if (ran && ms >= 0)
                latency << double(ms) / 1000.0;
            if (cpuFigures) {
                peerPhases << loginPhases(driver.site(), driver.lastStartMs());
                TestSupport::wait(1500); // as for the program: its page's renderer exits
                *cpuFigures << sampleTree(peer->pid(), 0, Sampling::CpuOnly).cpuSeconds - before.cpuSeconds;
            }
        };
        // Where a run's CPU goes: the engine's helper processes (the renderers, reaped by
        // their zygote), and this process's threads by name.
        double helperSeconds = 0;
        QHash<QString, qint64> threadNs;
        for (int i = 0; i < runs; ++i) {
            driver.forgetLogin();
            TestSupport::wait(300);
            const TreeSample before = ownTree();
            QElapsedTimer lived;
            lived.start();
            const qint64 ms = driver.timedRefresh();
            if (driver.waitAllClosed(15000))
                lifetime << double(lived.elapsed()) / 1000.0;
            TestSupport::wait(1500); // the renderer exits
            const TreeSample after = ownTree();
            cpu << after.cpuSeconds - before.cpuSeconds;
            helperSeconds += helperCpuSecondsBetween(before, after, getpid());
            const QHash<QString, qint64> byName = threadCpuNsByName(before, after);
            for (auto it = byName.constBegin(); it != byName.constEnd(); ++it)
                threadNs[it.key()] += it.value();
            if (ms >= 0)
                loggedOut << double(ms) / 1000.0;
            phases << loginPhases(driver.site(), driver.lastStartMs());
            if (withPeer && peer->forget())
                peerRun(peerOut, &peerCpu);
        }
        for (int i = 0; i < runs; ++i) {
            TestSupport::wait(300);
            const qint64 ms = driver.timedRefresh();
            driver.waitAllClosed(15000);
            if (ms >= 0)
                loggedIn << double(ms) / 1000.0;
            if (withPeer)
                peerRun(peerIn, nullptr);
        }
        peer.reset(); // nothing of it stays for the figures below

        // The floor: a bare engine window doing the same flow with none of the program's
        // rules, in this process, on the same site, timed and sampled the same way.
        QList<double> floorOut, floorCpu;
        {
            BareFlow bare(RefreshDriver::User, RefreshDriver::Password);
            const QUrl start = driver.site().config().hrStartPage();
            for (int i = 0; i < runs; ++i) {
                bare.forget();
                TestSupport::wait(300);
                const TreeSample before = ownTree();
                const qint64 ms = driver.timeToRefresh([&] { bare.run(start); });
                TestSupport::waitUntil([&] { return !bare.running(); }, 15000);
                TestSupport::wait(1500); // the renderer exits
                floorCpu << ownTree().cpuSeconds - before.cpuSeconds;
                if (ms >= 0)
                    floorOut << double(ms) / 1000.0;
            }
        }
        // The targets: a quarter of the peer's latency and 0.35 of its CPU per run, taken in
        // the same sitting (the ratios below). The absolute ones are those ratios on the 2-core
        // machine the targets were first set on, where the peer took 0.70-0.87 s and
        // 0.70-0.78 s.
        report(QStringLiteral("latency_logged_out_s"), describe(loggedOut, QStringLiteral("s")),
            QStringLiteral("<= 0.18 s"));
        report(QStringLiteral("latency_logged_out_where"), describePhases(phases));
        report(QStringLiteral("latency_logged_in_s"), describe(loggedIn, QStringLiteral("s")));
        report(QStringLiteral("window_lifetime_logged_out_s"), describe(lifetime, QStringLiteral("s")),
            QStringLiteral("<= 3 s, the click to the close"));
        report(QStringLiteral("cpu_per_run_s"), describe(cpu, QStringLiteral("s")), QStringLiteral("<= 0.25 s"));
        report(QStringLiteral("cpu_per_run_where"),
            QStringLiteral("helper processes %1 ms; this process's busiest threads %2 (means per run; the stand-in "
                           "site is counted in them, and the peer's figure leaves it out)")
                .arg(helperSeconds * 1000 / std::max(1, runs), 0, 'f', 0)
                .arg(busiestThreads(threadNs, 6, runs)));
        const auto ratioTo = [](const QList<double> &ours, const QList<double> &theirs) {
            return ours.isEmpty() || theirs.isEmpty() || median(theirs) <= 0
                ? QStringLiteral("no data")
                : QString::number(median(ours) / median(theirs), 'f', 3);
        };
        report(QStringLiteral("floor_latency_logged_out_s"), describe(floorOut, QStringLiteral("s")));
        report(QStringLiteral("floor_cpu_per_run_s"), describe(floorCpu, QStringLiteral("s")));
        report(QStringLiteral("latency_logged_out_over_floor"), ratioTo(loggedOut, floorOut),
            QStringLiteral("aim <= 1.25"));
        report(QStringLiteral("cpu_per_run_over_floor"), ratioTo(cpu, floorCpu), QStringLiteral("aim <= 1.25"));
        if (withPeer) {
            report(QStringLiteral("peer_latency_logged_out_s"), describe(peerOut, QStringLiteral("s")));
            report(QStringLiteral("peer_latency_logged_out_where"), describePhases(peerPhases));
            report(QStringLiteral("peer_latency_logged_in_s"), describe(peerIn, QStringLiteral("s")));
            report(QStringLiteral("peer_cpu_per_run_s"), describe(peerCpu, QStringLiteral("s")));
            report(QStringLiteral("peer_page_lifetime_logged_out_s"), describe(peerLifetime, QStringLiteral("s")));
            const auto ratio = [](const QList<double> &ours, const QList<double> &theirs) {
                return ours.isEmpty() || theirs.isEmpty() || median(theirs) <= 0
                    ? QStringLiteral("no data")
                    : QString::number(median(ours) / median(theirs), 'f', 3);
            };
            report(
                QStringLiteral("latency_logged_out_over_peer"), ratio(loggedOut, peerOut), QStringLiteral("<= 0.25"));
            report(QStringLiteral("cpu_per_run_over_peer"), ratio(cpu, peerCpu), QStringLiteral("<= 0.35"));
        }

        // The same run in hidden mode (a scheduled tick with 隐蔽): the window sits above the
        // screen, and its page still runs and paints as a visible one.
        QList<double> hiddenCpu;
        driver.setHidden(true);
        TestClock::setTimeOfDay(QTime(12, 0, 0));
        for (int i = 0; i < runs; ++i) {
            driver.forgetLogin();
            TestSupport::wait(300);
            const double cpuBefore = ownTree().cpuSeconds;
            const qsizetype before = driver.site().refreshes().size();
            driver.openScheduledWindow();
            driver.waitForRefreshes(before + 1, 15000);
            driver.waitAllClosed(15000);
            TestSupport::wait(1500); // the renderer exits
            hiddenCpu << ownTree().cpuSeconds - cpuBefore;
        }
        TestClock::restore();
        driver.setHidden(false);
        report(QStringLiteral("cpu_per_run_hidden_s"), describe(hiddenCpu, QStringLiteral("s")));

        // Memory with refresh windows open: the site takes its time over the refresh's
        // answer, so that they stay open while they are measured (a run ends once it is in).
        TestSupport::wait(2000);
        const double idle = pssMb();
        driver.runs().setTiming({ 30000, 60000 });
        driver.site().setRefreshAnswer(StandInSite::RefreshAnswer::Slow);
        const qsizetype refreshed = driver.site().refreshes().size();
        driver.openWindow();
        driver.waitForRefreshes(refreshed + 1, 15000);
        TestSupport::wait(1000);
        const double one = pssMb();
        report(QStringLiteral("pss_one_window_open_mb"),
            QStringLiteral("%1 (+%2 over idle)").arg(one, 0, 'f', 1).arg(one - idle, 0, 'f', 1),
            QStringLiteral("+120 MB per window"));
        for (int i = 0; i < 4; ++i)
            driver.openWindow();
        driver.waitForRefreshes(refreshed + 5, 20000);
        TestSupport::wait(1000);
        const double five = pssMb();
        report(QStringLiteral("pss_five_windows_open_mb"),
            QStringLiteral("%1 (+%2 per window)").arg(five, 0, 'f', 1).arg((five - idle) / 5, 0, 'f', 1),
            QStringLiteral("+120 MB per window"));
        driver.runs().endAll();
        driver.site().setRefreshAnswer(StandInSite::RefreshAnswer::Normal);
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

        // The bench's own window in the tray.
        main->showMinimized();
        TestSupport::waitUntil([&] { return !main->isVisible(); }, 5000);
        report(QStringLiteral("main_window_in_tray"),
            main->isVisible() ? QStringLiteral("no (minimised only)") : QStringLiteral("yes"));
        TestSupport::wait(3000);
        report(QStringLiteral("pss_idle_in_tray_mb"), QString::number(pssMb(), 'f', 1));
        report(QStringLiteral("renderers_left"), QString::number(sampleTree(getpid()).renderers),
            QStringLiteral("0 (the pane is freed in the tray)"));
        rc = 0;
    }
    return rc;
}
