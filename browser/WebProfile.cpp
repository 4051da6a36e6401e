#include "WebProfile.h"

#include "SysPublic.h"

#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace WebProfile {

namespace {

    void settle(QWebEngineProfile *profile)
    {
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setSpellCheckEnabled(false);
        // Nothing is ever saved to disk on a page's behalf.
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });
    }

} // namespace

std::unique_ptr<QWebEngineProfile> persistent(const QString &name)
{
    auto profile = std::make_unique<QWebEngineProfile>(name);
    // The site's cookies are the member's login: their folder is closed to other users.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString storage = profile->persistentStoragePath();
    for (const QString &folder : { dataFolder, storage }) {
        if (!folder.isEmpty() && QDir().mkpath(folder))
            keepToOwner(folder, true);
    }
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    settle(profile.get());
    return profile;
}

std::unique_ptr<QWebEngineProfile> offTheRecord()
{
    auto profile = std::make_unique<QWebEngineProfile>();
    settle(profile.get());
    return profile;
}

} // namespace WebProfile
