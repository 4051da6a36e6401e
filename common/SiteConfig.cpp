#include "SiteConfig.h"

#include "Diagnostics.h"
#include "Settings.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// A host setting: "host", "host:port", or either after "http://" or "https://"; nothing
// else. A setting that does not read is no address at all (an empty QUrl).
QUrl baseOf(const QString &setting)
{
    return SiteConfig::readHost(setting).value_or(QUrl());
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

std::optional<QUrl> SiteConfig::readHost(const QString &setting)
{
    QString host = setting.trimmed();
    if (Settings::hasControlCharacter(host)
        || std::any_of(host.begin(), host.end(), [](QChar c) { return c.isSpace(); }))
        return std::nullopt;
    QString scheme = QStringLiteral("http");
    for (const QString &s : { QStringLiteral("https"), QStringLiteral("http") }) {
        const QString prefix = s + QStringLiteral("://");
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            scheme = s;
            host = host.mid(prefix.size());
            break;
        }
    }
    // The site's root may be written with its slash; nothing after it.
    if (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // A name or an IPv4 address, or an IPv6 address in brackets; a port after a colon.
    static const QRegularExpression shape(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^/?#@:\\[\\]\\\\%]+)(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch m = shape.match(host);
    if (!m.hasMatch())
        return std::nullopt;
    QUrl url;
    url.setScheme(scheme);
    QString name = m.captured(1);
    if (name.startsWith(QLatin1Char('[')))
        name = name.mid(1, name.size() - 2);
    url.setHost(name, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (m.hasCaptured(2)) {
        const int port = m.captured(2).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        url.setPort(port);
    }
    url.setPath(QStringLiteral("/"));
    return url;
}

QStringList SiteConfig::unreadable() const
{
    QStringList keys;
    const std::pair<const Settings::Key *, const QString *> hosts[] = { { &Settings::HrHost, &hrHost },
        { &Settings::MainHost, &mainHost }, { &Settings::PublisherHost, &publisherHost } };
    for (const auto &[key, value] : hosts) {
        if (!readHost(*value))
            keys << key->key();
    }
    return keys;
}

bool SiteConfig::opens(bool training) const
{
    return readHost(training ? mainHost : hrHost).has_value();
}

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
    for (const QString &key : c.unreadable()) {
        const QString &value = key == Settings::HrHost.key() ? c.hrHost
            : key == Settings::MainHost.key()                ? c.mainHost
                                                             : c.publisherHost;
        qCWarning(lcApp).noquote() << QCoreApplication::translate("SiteConfig",
            "the setting %1=%2 is not a site address (a host name or IP address, an optional port 1-65535, "
            "optionally after http:// or https://, nothing else): nothing is opened on it")
                                          .arg(key, Settings::shownInLog(value));
    }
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
