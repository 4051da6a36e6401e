#include "MainWindowFixture.h"

#include "Application.h"

#include <QTest>

bool MainWindowFixture::open(const SiteConfig &sites)
{
    close();
    m_main = std::make_unique<TFMain>(sites);
    FMain = m_main.get();
    QObject::connect(m_main.get(), &TFMain::refreshWindowOpened, m_main.get(), [this](TFweb *w) { opened.append(w); });
    m_main->show();
    return QTest::qWaitForWindowExposed(m_main.get());
}

void MainWindowFixture::close()
{
    if (Application *app = Application::instance())
        app->destroyOwnedWindows();
    opened.clear();
    FMain = nullptr;
    m_main.reset();
}
