#include "WebProfile.h"

#include "Diagnostics.h"
#include "SysPublic.h"

#include <QDir>
#include <QDirIterator>
#include <QFutureWatcher>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace WebProfile {

namespace {

    void settle(QWebEngineProfile *profile)
    {
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setHttpCacheMaximumSize(HttpCacheBytes);
        profile->setSpellCheckEnabled(false);
        // The windows speak Chinese: the site is asked for its Chinese pages.
        profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
        // A page that names no font is drawn in the desktop's sans-serif, as the window is.
        // The engine's default is the serif, which under a Chinese locale resolves to the
        // Chinese font (a sans) and under any other to a Latin serif.
        QWebEngineSettings *settings = profile->settings();
        settings->setFontFamily(
            QWebEngineSettings::StandardFont, settings->fontFamily(QWebEngineSettings::SansSerifFont));
        // Nothing is ever saved to disk on a page's behalf.
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });
    }

    qint64 folderBytes(const QString &folder)
    {
        qint64 bytes = 0;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            bytes += it.fileInfo().size();
        }
        return bytes;
    }

} // namespace

qint64 siteStorageBytes(const QString &storage)
{
    qint64 bytes = 0;
    for (const char *part : SiteStorageParts)
        bytes += folderBytes(storage + QLatin1Char('/') + QLatin1String(part));
    return bytes;
}

void measureSiteStorage(const QWebEngineProfile *profile, QObject *context, std::function<void(qint64)> done)
{
    auto *watcher = new QFutureWatcher<qint64>(context);
    QObject::connect(watcher, &QFutureWatcher<qint64>::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    if (profile->isOffTheRecord()) {
        watcher->setFuture(QtFuture::makeReadyFuture(qint64(0)));
        return;
    }
    // Away from the GUI thread: the folder may sit on a slow disk.
    watcher->setFuture(QtConcurrent::run(siteStorageBytes, profile->persistentStoragePath()));
}

qint64 trimSiteStorage(const QString &storage, qint64 quotaBytes)
{
    const qint64 bytes = siteStorageBytes(storage);
    if (bytes <= quotaBytes)
        return bytes;
    for (const char *part : SiteStorageParts)
        QDir(storage + QLatin1Char('/') + QLatin1String(part)).removeRecursively();
    qCDebug(lcRefresh).noquote() << QStringLiteral(
        "the sites' storage held %1 MB, past its %2 MB: cleared, cookies kept")
                                        .arg(bytes / (1024 * 1024))
                                        .arg(quotaBytes / (1024 * 1024));
    return bytes;
}

std::unique_ptr<QWebEngineProfile> persistent(const QString &name)
{
    // What the sites keep beyond their cookies stays within its quota: past it, it goes,
    // before the engine opens any of it.
    trimSiteStorage(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QtWebEngine/") + name,
        SiteStorageQuotaBytes);
    auto profile = std::make_unique<QWebEngineProfile>(name);
    // The site's cookies are the member's login: their folder is closed to other users.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString storage = profile->persistentStoragePath();
    for (const QString &folder : { dataFolder, storage }) {
        if (!folder.isEmpty() && QDir().mkpath(folder))
            keepToOwner(folder, true);
    }
    // The site's session cookies too, as a desktop browser that restores its session keeps
    // them: a login the user made by hand outlives a restart wherever the site allows.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    settle(profile.get());
    return profile;
}

QStringList engineSwitches(const QStringList &given)
{
    const QStringList defaults {
        QStringLiteral("--lang=zh-CN"),
        // WebRTC sends nothing past a proxy of its own (no UDP straight to a page's peers).
        QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp"),
    };
    QStringList switches;
    for (const QString &d : defaults) {
        const QString name = d.left(d.indexOf(QLatin1Char('=')) + 1);
        const bool overridden
            = std::any_of(given.begin(), given.end(), [&name](const QString &s) { return s.startsWith(name); });
        if (!overridden)
            switches << d;
    }
    return switches;
}

std::unique_ptr<QWebEngineProfile> offTheRecord()
{
    auto profile = std::make_unique<QWebEngineProfile>();
    settle(profile.get());
    return profile;
}

} // namespace WebProfile
