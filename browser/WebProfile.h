#pragma once

#include <QString>

#include <memory>

class QWebEngineProfile;

// The program's web profiles. The refresh windows share one named, persistent profile,
// so the site's cookies carry over from one window to the next and across restarts, as
// in a desktop browser; its data folder is the user's alone. The information pane has an
// off-the-record profile of its own, so that nothing it loads goes out with the member's
// login. Exactly one instance lives, created after the application object and destroyed
// after every browser (see main()).
class WebProfile {
public:
    explicit WebProfile(const QString &name = QStringLiteral("vlok"));
    ~WebProfile();
    WebProfile(const WebProfile &) = delete;
    WebProfile &operator=(const WebProfile &) = delete;

    // The refresh windows' profile.
    static QWebEngineProfile *shared();
    // The information pane's profile.
    static QWebEngineProfile *pane();

    QWebEngineProfile *profile() const { return m_profile.get(); }

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineProfile> m_pane;
};
