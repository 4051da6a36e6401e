#include "WebProfile.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {
WebProfile *g_instance = nullptr;
}

WebProfile::WebProfile(const QString &name)
    : m_profile(std::make_unique<QWebEngineProfile>(name))
{
    Q_ASSERT(!g_instance);
    g_instance = this;
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setSpellCheckEnabled(false);
    // Nothing is ever saved to disk on a page's behalf.
    QObject::connect(m_profile.get(), &QWebEngineProfile::downloadRequested, m_profile.get(),
        [](QWebEngineDownloadRequest *download) { download->cancel(); });
}

WebProfile::~WebProfile()
{
    g_instance = nullptr;
}

QWebEngineProfile *WebProfile::shared()
{
    Q_ASSERT(g_instance);
    return g_instance->profile();
}
