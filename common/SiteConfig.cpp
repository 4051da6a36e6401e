#include "SiteConfig.h"

#include "Settings.h"
#include "SysPublic.h"

namespace {

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// A host setting: "host", "host:port", or either after "http://" or "https://".
QUrl baseOf(const QString &setting)
{
    QString host = setting;
    QString scheme = QStringLiteral("http");
    for (const QString &s : { QStringLiteral("https"), QStringLiteral("http") }) {
        const QString prefix = s + QStringLiteral("://");
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            scheme = s;
            host = host.mid(prefix.size());
            break;
        }
    }
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    QUrl url;
    url.setScheme(scheme);
    // A port follows the last colon, but never one inside an IPv6 literal: "[::1]:8080"
    // has one, "[::1]" and "::1" have none.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    const bool literal = host.startsWith(QLatin1Char('['));
    const bool portPossible = literal ? colon > 0 && host.at(colon - 1) == QLatin1Char(']')
                                      : colon > 0 && host.indexOf(QLatin1Char(':')) == colon;
    bool portOk = false;
    const int port = portPossible ? host.mid(colon + 1).toInt(&portOk) : -1;
    if (portOk) {
        url.setHost(host.left(colon));
        url.setPort(port);
    } else {
        url.setHost(host);
    }
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl pageOn(const QString &host, const QString &path, const QString &query = {})
{
    QUrl url = baseOf(host);
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

// True when the setting names https: then only https pages of the host count.
bool httpsOnly(const QString &setting)
{
    return setting.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A host name in its ASCII (punycode) form, lower case.
QString asciiHost(const QUrl &url)
{
    return url.host(QUrl::EncodeUnicode).toLower();
}

// The host as a page's location.host names it: an IPv6 address in brackets.
QString locationHost(const QUrl &url)
{
    const QString host = asciiHost(url);
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

// True when `url` is served by the configured host. A site that moved to https (or sends
// its login there) is still the same site: http and https both count, on the configured
// port, or on the scheme's own port where none is configured; a host configured with
// https takes only https, so that the account never goes out over plain http.
bool sameHost(const QUrl &url, const QString &host)
{
    const QUrl base = baseOf(host);
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && (scheme != QLatin1String("http") || httpsOnly(host)))
        return false;
    if (asciiHost(url) != asciiHost(base))
        return false;
    const int port = url.port(defaultPort(scheme));
    if (base.port() >= 0 && base.port() != defaultPort(base.scheme()))
        return port == base.port();
    return port == defaultPort(scheme);
}

} // namespace

SiteConfig SiteConfig::defaults()
{
    return { Settings::HrHost.fallback(), Settings::MainHost.fallback(), Settings::PublisherHost.fallback() };
}

SiteConfig SiteConfig::load()
{
    SiteConfig c = defaults();
    const auto take = [](const Settings::Key &key, QString &into) {
        const QString v = readConfigValue(key.key()).trimmed();
        if (!v.isEmpty())
            into = v;
    };
    take(Settings::HrHost, c.hrHost);
    take(Settings::MainHost, c.mainHost);
    take(Settings::PublisherHost, c.publisherHost);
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
        const QUrl u = baseOf(h);
        const bool plain = u.port() < 0 || u.port() == defaultPort(u.scheme());
        const QString host = plain ? locationHost(u) : locationHost(u) + QLatin1Char(':') + QString::number(u.port());
        hosts << (httpsOnly(h) ? QStringLiteral("https://") + host : host);
    }
    return hosts;
}
