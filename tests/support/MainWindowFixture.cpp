#include "MainWindowFixture.h"

#include <QTest>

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
}

void MainWindowFixture::close()
{
    opened.clear();
    m_program.reset();
}
