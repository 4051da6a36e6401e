#include "WebProfile.h"

#include "SysPublic.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace {

WebProfile *g_instance = nullptr;

void refuseDownloads(QWebEngineProfile *profile)
{
    // Nothing is ever saved to disk on a page's behalf.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
        [](QWebEngineDownloadRequest *download) { download->cancel(); });
}

} // namespace

WebProfile::WebProfile(const QString &name)
    : m_profile(std::make_unique<QWebEngineProfile>(name))
    , m_pane(std::make_unique<QWebEngineProfile>())
{
    Q_ASSERT(!g_instance);
    g_instance = this;

    // The site's cookies are the member's login: their folder is closed to other users.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString storage = m_profile->persistentStoragePath();
    for (const QString &folder : { dataFolder, storage }) {
        if (!folder.isEmpty() && QDir().mkpath(folder))
            keepToOwner(folder, true);
    }

    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setSpellCheckEnabled(false);
    refuseDownloads(m_profile.get());

    m_pane->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_pane->setSpellCheckEnabled(false);
    refuseDownloads(m_pane.get());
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

QWebEngineProfile *WebProfile::pane()
{
    Q_ASSERT(g_instance);
    return g_instance->m_pane.get();
}
