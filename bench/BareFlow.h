#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The floor a refresh run's figures are held against: a bare engine window doing the same
// flow on the same pages (the start page; on a login page the same form filled and its
// button clicked; on any other page the same refresh script), with none of the program's
// rules: no guards, no budget, no watching of the answer, no proof of the login. It closes
// its window once the refresh script has run.
class BareFlow : public QObject {
    Q_OBJECT
public:
    BareFlow(const QString &user, const QString &password);
    ~BareFlow() override;

    // Logged out: the next run meets the login page.
    void forget();
    // One run from `start`; done() when its window has gone.
    void run(const QUrl &start);
    bool running() const { return bool(m_window); }

Q_SIGNALS:
    void done();

private:
    void loaded(bool ok);

    QString m_user;
    QString m_password;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QPointer<QWidget> m_window;
    QPointer<QWebEngineView> m_view;
};
