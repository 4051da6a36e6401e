/*
 * Builds the main window and its refresh runs for a test and takes them down again, the program
 * always before the runs it refers to. The runs are made on first use and serve later openings
 * until a restart or the fixture's end.
 */
#include "MainWindowFixture.h"

#include "ScheduleSettings.h"
#include "Settings.h"
#include "SysPublic.h"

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
            // A setting whose reading throws is emptied all the same.
            SaveSetting(key, QString());
        }
    }
}
} // namespace

MainWindowFixture::~MainWindowFixture()
{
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
    // The flag is read and cleared in one step, so a restart spares the stored schedule for one
    // open() only.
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

void MainWindowFixture::close()
{
    opened.clear();
    m_program.reset();
}
