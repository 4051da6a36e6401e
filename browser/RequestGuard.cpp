#include "RequestGuard.h"

#include "AccountBoundary.h"

RequestGuard::RequestGuard(SiteCheck ours, Account account, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_ours(std::move(ours))
    , m_account(std::move(account))
{
}

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const QStringList account = m_account ? m_account() : QStringList();
    const bool siteOwn = m_ours && m_ours(AccountBoundary::asWeb(url));
    const bool carried = AccountBoundary::carries(url, account);
    if (AccountBoundary::stops(url, siteOwn, m_hold, carried)) {
        info.block(true);
        Q_EMIT blocked(url, int(info.resourceType()), carried);
        return;
    }
    if (siteOwn && !m_watchedPath.isEmpty() && url.path().compare(m_watchedPath, Qt::CaseInsensitive) == 0)
        ++m_watchedSent;
    const QByteArray method = info.requestMethod();
    if ((method != "GET" && method != "HEAD") || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        || carried)
        ++m_carriersSent;
}
