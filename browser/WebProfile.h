#pragma once

#include <QString>

#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QWebEngineProfile;

// The program's two kinds of web profile, set up as the program needs them. Whoever makes
// one owns it, and must let every page on it go first.
namespace WebProfile {

// A named, persistent profile: the site's cookies carry over from one window to the next
// and across restarts, as in a desktop browser; its data folder is the user's alone.
std::unique_ptr<QWebEngineProfile> persistent(const QString &name);

// The HTTP cache (in memory) of every profile, at most.
inline constexpr int HttpCacheBytes = 4 * 1024 * 1024;
// What the sites store beyond cookies (IndexedDB, local and session storage, service
// workers and their caches, file systems), at most: past it, a start clears it, and a run
// clears its site's own as it ends, cookies kept.
inline constexpr qint64 SiteStorageQuotaBytes = 40 * 1024 * 1024;
inline constexpr const char *SiteStorageParts[]
    = { "IndexedDB", "Local Storage", "Session Storage", "Service Worker", "File System", "databases", "blob_storage" };
// What the site storage kept in a profile's folder `storage` holds, in bytes.
qint64 siteStorageBytes(const QString &storage);
// The same for `profile` (nothing for one off the record), measured away from the GUI
// thread: `done` gets it on `context`'s thread, unless `context` has gone by then.
void measureSiteStorage(const QWebEngineProfile *profile, QObject *context, std::function<void(qint64)> done);
// Clears the site storage kept in a profile's folder `storage` where it holds more than
// `quotaBytes` (the engine must not have it open); what it held.
qint64 trimSiteStorage(const QString &storage, qint64 quotaBytes);
// An off-the-record profile: nothing it loads goes out with the member's login, and
// nothing of it is kept.
std::unique_ptr<QWebEngineProfile> offTheRecord();

// The engine's switches that every start passes (before the first profile is made): its
// own texts (a form's validation bubble, its error pages) in Chinese, as the windows are,
// whatever the system's language; WebRTC kept to the proxied path. A switch of the same
// name in `given` wins.
QStringList engineSwitches(const QStringList &given = {});

} // namespace WebProfile
