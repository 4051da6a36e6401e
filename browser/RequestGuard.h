#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

// What leaves a page, request by request, whatever the page's own script does (a form, a
// fetch, a picture, a beacon, a frame, a socket): the window, not the form, is the
// boundary of the account. Made as a child of its page, so that it outlives every request
// the page makes.
//
// - Once the account is in one of the page's documents (holdOtherHosts), nothing goes to a
//   host that is not the site's own, until that document has gone.
// - For as long as the page lives, nothing goes to another host whose address carries the
//   account in any form (SecretForms).
//
// The engine asks on the GUI thread, before anything is sent; the rule is AccountBoundary's.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // Whether an address is the site's own; the account as it stands now.
    using SiteCheck = std::function<bool(const QUrl &)>;
    using Account = std::function<QStringList()>;

    RequestGuard(SiteCheck ours, Account account, QObject *parent);

    void setHoldOtherHosts(bool hold) { m_hold = hold; }

    // Requests let go that may carry what a page was given (anything but a GET or HEAD, a
    // top-level page, or an address that carries the account), counted from the start.
    int carriersSent() const { return m_carriersSent; }
    // Requests let go to the site's own hosts at `path` (the refresh handler), of any kind: a
    // call made through a script tag (JSONP) is seen here and nowhere else.
    void watchPath(const QString &path) { m_watchedPath = path; }
    int watchedSent() const { return m_watchedSent; }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

Q_SIGNALS:
    // A request was stopped before it went (`carried`: its address carried the account).
    // Delivered at once: a receiver must not end the page from inside it.
    void blocked(const QUrl &url, int resourceType, bool carried);

private:
    SiteCheck m_ours;
    Account m_account;
    bool m_hold = false;
    int m_carriersSent = 0;
    QString m_watchedPath;
    int m_watchedSent = 0;
};
