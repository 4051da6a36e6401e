/*
 * Puts the program's window on a set of refresh runs, takes both down in order, and watches single
 * runs from the opening of their window to its end. The runs are made on first use and survive
 * close(), so a later open() works on the same ones; restart() and the destructor drop them.
 * runOnce() joins follow() and waitClosed(), and listens to the ledger for a run that gets no
 * window.
 */
#include "MainWindowFixture.h"

#include "Clock.h"
#include "RunLedger.h"
#include "ScheduleSettings.h"
#include "Settings.h"
#include "SysPublic.h"
#include "TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <utility>

namespace {
// The schedule an earlier test function left in the store goes.
void forgetSchedule()
{
    QList<QString> keys { Settings::PausedUntil.key() };
    for (const auto &[key, text] : ScheduleSettings::defaults().stored())
        keys.append(key->key());
    for (const QString &key : keys) {
        try {
            if (!LoadSetting(key).isEmpty())
                SaveSetting(key, QString());
        } catch (const SettingError &) {
            // A value that cannot be loaded is blanked unread, so it does not carry over into the
            // next test function.
            SaveSetting(key, QString());
        }
    }
}
} // namespace

MainWindowFixture::~MainWindowFixture()
{
    // The program was built on the runs, so it goes before them.
    close();
    m_runs.reset();
}

RefreshRuns &MainWindowFixture::runs()
{
    if (!m_runs)
        m_runs = std::make_unique<RefreshRuns>();
    return *m_runs;
}

bool MainWindowFixture::open(const SiteConfig &sites, const Refresher::Timing &timing)
{
    close();
    // The flag is read and cleared in one step: a restart() spares the stored schedule for one
    // open(), and the open() after that forgets it again.
    if (!std::exchange(m_restarted, false))
        forgetSchedule();
    m_program = std::make_unique<Refresher>(runs(), sites, timing);
    QObject::connect(
        m_program.get(), &Refresher::refreshWindowOpened, m_program.get(), [this](TFweb *w) { opened.append(w); });
    get()->show();
    return QTest::qWaitForWindowExposed(get());
}

void MainWindowFixture::restart()
{
    close();
    m_runs.reset();
    m_restarted = true;
}

qint64 MainWindowFixture::Run::elapsed() const
{
    return Clock::steadyMs() - openedAt;
}

bool MainWindowFixture::follow(Run &run, const std::function<void()> &open)
{
    TFweb *created = nullptr;
    // Disconnected right after the opening, so a window counts only if it is made before open() or
    // the click returns.
    const auto conn = QObject::connect(
        m_program.get(), &Refresher::refreshWindowOpened, m_program.get(), [&](TFweb *w) { created = w; });
    run.openedAt = Clock::steadyMs();
    if (open)
        open();
    else
        QTest::mouseClick(control<QPushButton>("Button1"), Qt::LeftButton);
    QObject::disconnect(conn);
    if (!created)
        return false;
    run.window = created;
    QObject::connect(created, &TFweb::refreshScriptRun, &run.listening, [&run](bool ok) {
        run.scriptRunsAtMs << run.elapsed();
        run.scriptResults << ok;
    });
    QObject::connect(created, &TFweb::ended, &run.listening, [&run](RunOutcome outcome) { run.outcome = outcome; });
    // Counted to the window's destruction, not to ended: opened at 1000 and destroyed at 4500
    // gives 3500.
    QObject::connect(created, &QObject::destroyed, &run.listening, [&run] { run.closedAtMs = run.elapsed(); });
    return true;
}

bool MainWindowFixture::waitClosed(const Run &run, int timeoutMs) const
{
    return TestSupport::waitUntil([&] { return run.closedAtMs >= 0; }, timeoutMs);
}

MainWindowFixture::RunResult MainWindowFixture::runOnce(const std::function<void()> &open, int timeoutMs)
{
    RunResult result;
    Run run;
    // What the history gets, for a run that opens no window.
    QObject listening;
    // Connected before the run is opened, so an end that comes within that call is heard too.
    QObject::connect(&runs().ledger(), &RunLedger::runEnded, &listening, [&](const RunRecord &record) {
        if (!run.window && result.outcome == RunOutcome::None)
            result.outcome = record.outcome;
    });
    if (follow(run, open)) {
        waitClosed(run, timeoutMs);
        // After a timeout these are still None and -1.
        result.outcome = run.outcome;
        result.closedAtMs = run.closedAtMs;
        result.scriptResults = run.scriptResults;
    } else {
        TestSupport::waitUntil([&] { return result.outcome != RunOutcome::None; }, timeoutMs);
    }
    return result;
}

void MainWindowFixture::close()
{
    opened.clear();
    m_program.reset();
}
