#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class TFweb;

// The guard of what leaves the refresh window: every form a page the account was typed into
// sends is checked before it leaves (to the site's own hosts only, once a run), and every
// request the page's guard stopped is a fact of the run. A part of TFweb.
class FormGuard : public QObject {
    Q_OBJECT
public:
    explicit FormGuard(TFweb &window);

    // Puts submissionLeaving in front of every form the window's pages send.
    void guardSubmissions();
    // Every form submission of a page the account was typed into passes here before it
    // leaves: false stops it.
    bool submissionLeaving(const QUrl &target, bool mainFrame);
    // The page's guard stopped a request.
    void requestStopped(const QUrl &url, int resourceType, bool carried);

private:
    TFweb &w;
};
