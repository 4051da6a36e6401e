#include "RefreshRuns.h"

#include "Diagnostics.h"
#include "WebProfile.h"

#include <QWebEngineProfile>

RefreshRuns::RefreshRuns(const QString &profileName, QObject *parent)
    : QObject(parent)
    , m_profile(WebProfile::persistent(profileName))
{
}

RefreshRuns::~RefreshRuns()
{
    endAll();
}

TFweb *RefreshRuns::open(const MainForm *main, const SiteConfig &sites, Trigger trigger, bool hidden)
{
    auto *window = new TFweb(main, sites, m_profile.get(), m_timing, m_guard);
    connect(window, &TFweb::ended, this, &RefreshRuns::runEnded);
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    connect(window, &QObject::destroyed, this, &RefreshRuns::windowGone);
    Fweb = window;
    if (hidden)
        window->placeOutOfSight();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 opened: %2")
                                        .arg(window->runNumber())
                                        .arg(trigger == Trigger::Manual
                                                ? QStringLiteral("manual")
                                                : (hidden ? QStringLiteral("scheduled, hidden")
                                                          : QStringLiteral("scheduled, shown")));
    window->show();
    return window;
}

void RefreshRuns::endAll()
{
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<TFweb> &w : windows)
        delete w.data();
}

void RefreshRuns::windowGone()
{
    m_windows.removeAll(nullptr);
    if (m_windows.isEmpty())
        Q_EMIT allEnded();
}
