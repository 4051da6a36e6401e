#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The three web hosts the program talks to, read from the per-user store at start and
// never written. A host may carry a port ("127.0.0.1:8081") and a scheme
// ("https://hr.kestrova.com"); without one it is http.
struct SiteConfig {
    QString hrHost; // the recruitment site's HR entry host
    QString mainHost; // the recruitment site's main host (training channel)
    QString publisherHost; // the publisher's information page

    static SiteConfig defaults();
    // Reads "HRHost", "MainHost" and "PublisherHost"; a missing or empty value keeps the
    // default.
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
