#pragma once

#include <QByteArray>
#include <QString>

// What the refresh runs remember between windows about the site's login, so that the
// account is never put at risk of a lockout: after a run in which the site refused the
// password (its login page came back after the window's last submission), that same
// account goes out at most once an hour, one submission per run, until a run gets past
// the login page or the password box changes. The password itself is not kept: only a
// keyed hash of the account, with a key made for this run.
class LoginGuard {
public:
    // A window submits the login form at most this often while nothing was refused, once
    // per page at most; a login page that comes back after that gets nothing typed, and
    // the watchdog ends the run. A wrong password so costs three failed logins per run,
    // not a hundred.
    static constexpr int MaxLogins = 3;
    static constexpr qint64 RefusedRetryMs = 60 * 60 * 1000;

    LoginGuard();

    // How many submissions a window may make now with this account: MaxLogins, or for an
    // account the site refused, 1 once the hour has passed and 0 before.
    int allowedSubmissions(const QString &user, const QString &password) const;
    // A window submitted the form with this account.
    void submitted(const QString &user, const QString &password);
    // The site's login page came back after a window's last allowed submission.
    void refused(const QString &user, const QString &password);
    // A run got past the login page, or the password box changed.
    void clear();

private:
    QByteArray fingerprint(const QString &user, const QString &password) const;

    QByteArray m_key;
    QByteArray m_refused; // the refused account's fingerprint, or empty
    // When the refused account was last submitted, on the clock that goes on through sleep
    // and never steps back (a clock set back must not stretch the hour).
    qint64 m_lastSubmission = 0;
};
