#include "SiteConfig.h"

#include "SysPublic.h"

namespace {

QUrl pageOn(const QString &host, const QString &path, const QString &query = {})
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = colon > 0 ? host.mid(colon + 1).toInt(&portOk) : -1;
    if (portOk) {
        url.setHost(host.left(colon));
        url.setPort(port);
    } else {
        url.setHost(host);
    }
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

bool sameHost(const QUrl &url, const QString &host)
{
    const QUrl base = pageOn(host, QStringLiteral("/"));
    return base.isValid() && url.scheme() == base.scheme() && url.host() == base.host()
        && url.port(80) == base.port(80);
}

} // namespace

SiteConfig SiteConfig::defaults()
{
    return { QStringLiteral("hr.kestrova.com"), QStringLiteral("www.kestrova.com"), QStringLiteral("www.vlok.net") };
}

SiteConfig SiteConfig::load()
{
    SiteConfig c = defaults();
    const auto take = [](const char *key, QString &into) {
        const QString v = readConfigValue(QLatin1String(key)).trimmed();
        if (!v.isEmpty())
            into = v;
    };
    take("HRHost", c.hrHost);
    take("MainHost", c.mainHost);
    take("PublisherHost", c.publisherHost);
    return c;
}

QUrl SiteConfig::hrStartPage() const
{
    return pageOn(hrHost, QStringLiteral("/"));
}

QUrl SiteConfig::trainingLoginPage() const
{
    return pageOn(mainHost, QStringLiteral("/edu/eLogin.aspx"));
}

QUrl SiteConfig::informationPage() const
{
    return pageOn(publisherHost, QStringLiteral("/htm.htm"), QStringLiteral("ID=vlok"));
}

bool SiteConfig::isRecruitmentSite(const QUrl &url) const
{
    return sameHost(url, hrHost) || sameHost(url, mainHost);
}

QStringList SiteConfig::recruitmentHosts() const
{
    QStringList hosts;
    for (const QString &h : { hrHost, mainHost }) {
        const QUrl u = pageOn(h, QStringLiteral("/"));
        const int port = u.port(80);
        hosts << (port == 80 ? u.host() : u.host() + QLatin1Char(':') + QString::number(port)).toLower();
    }
    return hosts;
}
