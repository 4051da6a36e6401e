#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The three web hosts the program talks to, read from the per-user store at start and
// never written. A host may carry a port ("127.0.0.1:8081") and a scheme
// ("https://hr.kestrova.com"); without one it is http.
struct SiteConfig {
    QString hrHost; // the recruitment site's HR entry host
    QString mainHost; // the recruitment site's main host (training channel)
    QString publisherHost; // the publisher's information page

    static SiteConfig defaults();
    // The one reader of a host setting: a name or an IP address (IPv6 in brackets), an
    // optional port 1-65535, an optional "http://" or "https://" before it, an optional
    // "/" after it, blanks around it; nothing else (no path, query, user, blank inside,
    // other scheme, control character). Its root page ("scheme://host[:port]/"), or nothing
    // when the setting does not read: then no page of it is ever asked for.
    static std::optional<QUrl> readHost(const QString &setting);
    // The keys ("HRHost", "MainHost", "PublisherHost") whose values do not read.
    QStringList unreadable() const;
    // Whether a run can start: the HR host reads, or with `training` the main host.
    bool opens(bool training) const;
    // Reads "HRHost", "MainHost" and "PublisherHost"; a missing or empty value keeps the
    // default. A value that does not read (readHost) is kept as it is, said in the log, and
    // opens nothing.
    static SiteConfig load();

    QUrl hrStartPage() const; // http://<hrHost>/
    QUrl trainingLoginPage() const; // http://<mainHost>/edu/eLogin.aspx
    QUrl informationPage() const; // http://<publisherHost>/htm.htm?ID=vlok

    // True when `url` is served by the recruitment site (its HR or main host), over http
    // or https; over https only, for a host configured with https.
    bool isRecruitmentSite(const QUrl &url) const;
    // The recruitment site's hosts as a page sees them in location.host ("host" or
    // "host:port"), lower case, in their ASCII (punycode) form; "https://" before a host
    // that only https pages of may receive the account.
    QStringList recruitmentHosts() const;
};
