#pragma once

#include <QStringList>
#include <QUrl>

// Where a page's request may go while the account is about: the rule the refresh windows'
// request guard applies, without the engine.
namespace AccountBoundary {

// Whether any of `account` (the password, the user name) is in `url`, in any form.
bool carries(const QUrl &url, const QStringList &account);

// Whether a request for `url` is stopped: it goes out over the network (data:, blob: and
// the like send nothing), to a host that is not the site's own (`siteOwn`), and either the
// account is in the page (`hold`) or the address carries it.
bool stops(const QUrl &url, bool siteOwn, bool hold, const QStringList &account);
// The same, where whether the address carries the account is known already.
bool stops(const QUrl &url, bool siteOwn, bool hold, bool carried);

// A socket's address as the page's own scheme (ws: as http:, wss: as https:), to judge its
// host by.
QUrl asWeb(QUrl url);

} // namespace AccountBoundary
