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

bool MainWindowFixture::open(const SiteConfig &sites, const TFMain::Timing &timing)
{
    close();
    m_main = std::make_unique<TFMain>(runs(), sites, timing);
    QObject::connect(m_main.get(), &TFMain::refreshWindowOpened, m_main.get(), [this](TFweb *w) { opened.append(w); });
    m_main->show();
    return QTest::qWaitForWindowExposed(m_main.get());
}

void MainWindowFixture::close()
{
    opened.clear();
    m_main.reset();
}
