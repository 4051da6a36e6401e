#pragma once

#include <QObject>
#include <QPointer>

class TTimer;
class QWebEngineProfile;
class UnattendedPage;

// One page kept ready on a profile, its renderer already started (an empty document
// loaded), for the next browser to take: a page made at the moment it is needed waits for
// its renderer to start before anything of the site can show. It is kept only while it is
// wanted (someone may ask for a page at once: the main window is on the screen), and made
// a while after it is wanted or taken, not while other pages load.
class ReadyPage : public QObject {
    Q_OBJECT
public:
    // `profile` must outlive this object.
    explicit ReadyPage(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~ReadyPage() override;

    // While wanted, a page is kept ready, made `delayMs` after it is wanted or taken, or
    // after prepareLater(). Not wanted, the page kept is freed at once, and its renderer goes.
    void setWanted(bool wanted);
    bool isWanted() const { return m_wanted; }
    void setDelay(int delayMs);

    // The page, its empty document loaded, for the caller to own; nullptr when none is
    // ready (the caller makes its own). A new one is not made until prepareLater().
    UnattendedPage *take();
    // Whether a page is ready to be taken.
    bool isReady() const;
    // Makes the next page ready in a while, if it is wanted and none is kept.
    void prepareLater();

private:
    void prepare();
    void drop();

    QWebEngineProfile *m_profile;
    QPointer<UnattendedPage> m_page;
    TTimer *m_delay = nullptr;
    bool m_wanted = false;
    bool m_loaded = false;
};
