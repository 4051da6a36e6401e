#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The one budget of login submissions, shared by every refresh window and kept across
// starts of the program, so that the account is never put at risk of a lockout, however
// many windows run at once, however slowly the site answers, and however often the program
// is started or killed. A submission counts from the moment it is sent until the refresh
// script runs on a top-level page of the site after it (confirmed), or the user name or
// password box changes (clear). At MaxLogins unconfirmed submissions, no window submits
// until an hour has passed since the last one; then one goes out, once an hour.
//
// The state is a small file beside the run history, owner-only, replaced whole at each
// change (a kill leaves the old state or the new one). It names the account by a hash of
// its user name; nothing of the password goes to disk. The hour is measured so that no
// restart, reboot, sleep or clock set back makes it shorter.
class LoginGuard : public QObject {
    Q_OBJECT
public:
    // Unconfirmed submissions allowed before the hourly rule holds. A wrong password so
    // costs three failed logins in all, not three per window, nor three per start.
    static constexpr int MaxLogins = 3;
    static constexpr qint64 RefusedRetryMs = 60 * 60 * 1000;

    // Beside the run history: $XDG_STATE_HOME/kestrova-refresher/logins.json.
    static QString defaultPath();

    // Reads the state kept at `path` (none there: the budget is whole).
    explicit LoginGuard(const QString &path = defaultPath(), QObject *parent = nullptr);

    // How many submissions a window may make now with this account: what is left of
    // MaxLogins, or, with the budget spent, 1 once the hour since the last one has passed
    // and 0 before.
    int allowedSubmissions(const QString &user, const QString &password);
    // A window is about to submit the form with this account (kept before it goes).
    void submitted(const QString &user, const QString &password);
    // The refresh script ran on the site's page after a submission: the login was good.
    void confirmed();
    // The user name or password box changed: a new account or password is worth a try.
    void clear();

    int unconfirmed() const { return m_unconfirmed; }
    // While the budget holds logins back: the wall-clock moment the next may go out.
    std::optional<QDateTime> heldUntil();

    QString path() const { return m_path; }

Q_SIGNALS:
    // The count or the hold changed.
    void changed();

private:
    QByteArray accountOf(const QString &user) const;
    QByteArray passwordMac(const QString &user, const QString &password) const;
    bool isAccount(const QString &user, const QString &password) const;
    // Time since the last submission, as the rules above measure it (never below 0).
    qint64 sinceLastSubmission();
    void load();
    void save();

    QString m_path;
    QByteArray m_key; // for the password's fingerprint, made for this run, never stored
    QByteArray m_account; // the hash of the user name the count is for
    QByteArray m_password; // the password's fingerprint; empty when the count came from disk
    int m_unconfirmed = 0;
    // The last submission, on the wall clock and on the clock that goes on through sleep
    // (with the boot it belongs to).
    QDateTime m_lastWall;
    qint64 m_lastBoot = 0;
    QString m_bootId;
    bool m_warned = false;
};
