/*
 * Judges one request at a time from its address and what the caller knows of the page, keeping
 * nothing between calls.
 */
#include "AccountBoundary.h"

#include "SecretForms.h"

namespace AccountBoundary {

bool carries(const QUrl &url, const QStringList &account)
{
    return std::any_of(
        account.begin(), account.end(), [&url](const QString &secret) { return SecretForms::carriedBy(url, secret); });
}

bool stops(const QUrl &url, bool siteOwn, bool hold, bool carried)
{
    static const QStringList network { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
        QStringLiteral("wss"), QStringLiteral("ftp") };
    // The site's own host passes even with the account in the address; elsewhere either `hold` or
    // `carried` is enough.
    return network.contains(url.scheme()) && !siteOwn && (hold || carried);
}

bool stops(const QUrl &url, bool siteOwn, bool hold, const QStringList &account)
{
    return stops(url, siteOwn, hold, carries(url, account));
}

QUrl asWeb(QUrl url)
{
    // Host, port and path stay; any other scheme comes back unchanged.
    if (url.scheme() == QLatin1String("ws"))
        url.setScheme(QStringLiteral("http"));
    else if (url.scheme() == QLatin1String("wss"))
        url.setScheme(QStringLiteral("https"));
    return url;
}

} // namespace AccountBoundary
