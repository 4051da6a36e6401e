#pragma once

#include <QString>
#include <QUrl>

// How a refresh window's diagnostics show an address.
namespace RunAddress {

// Scheme, host and path, never the query (a login form sent by GET carries the password
// there).
inline QString shown(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace RunAddress
