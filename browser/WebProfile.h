#pragma once

#include <QString>

#include <memory>

class QWebEngineProfile;

// The one web profile every browser of the program shares: named and persistent, so the
// site's cookies carry over from one window to the next and across restarts, as in a
// desktop browser. Exactly one instance lives, created after the application object and
// destroyed after every browser (see main()).
class WebProfile {
public:
    explicit WebProfile(const QString &name = QStringLiteral("vlok"));
    ~WebProfile();
    WebProfile(const WebProfile &) = delete;
    WebProfile &operator=(const WebProfile &) = delete;

    static QWebEngineProfile *shared();

    QWebEngineProfile *profile() const { return m_profile.get(); }

private:
    std::unique_ptr<QWebEngineProfile> m_profile;
};
