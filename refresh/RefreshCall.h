#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class TFweb;

// The refresh itself: the site's refresh script run once a run on a member page, the call it
// makes and its answer watched (through the page's own requests, or, for a script tag, the
// guard and `ref`), judged, and, after a login, the login proved on the start page once more.
// A part of TFweb.
class RefreshCall : public QObject {
    Q_OBJECT
public:
    explicit RefreshCall(TFweb &window);

    // A member page: the refresh script, once a run.
    void runRefresh(const QUrl &URL);
    // What the watched call met, as the page told it.
    void WebBrowser1CallReported(const QString &report);
    // In a run that posted the login: loads the start page once more, once the refresh's
    // answer is in (or cannot come). `beforeRefresh`: a login the page's script sent brought
    // no page; the start page shows what the site made of it, and a kept login goes on to
    // the refresh.
    void proveLoginWhenDue(bool beforeRefresh = false);
    void judgeProof(bool askedForLogin);
    void confirmLogin();

private:
    TFweb &w;
};
