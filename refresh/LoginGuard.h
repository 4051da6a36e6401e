#pragma once

#include <QByteArray>
#include <QString>

// The one budget of login submissions, shared by every refresh window, so that the account
// is never put at risk of a lockout, however many windows run at once and however slowly
// the site answers. A submission counts from the moment it is sent until a member page
// proves the login good (confirmed), or the user name or password box changes (clear). At
// MaxLogins unconfirmed submissions, no window submits until an hour has passed since the
// last one; then one goes out, once an hour. A window that closes with submissions
// unanswered leaves them counted. The password itself is not kept: only a keyed hash of
// the account, with a key made for this run of the program.
class LoginGuard {
public:
    // Unconfirmed submissions allowed before the hourly rule holds. A wrong password so
    // costs three failed logins in all, not three per window, nor a hundred.
    static constexpr int MaxLogins = 3;
    static constexpr qint64 RefusedRetryMs = 60 * 60 * 1000;

    LoginGuard();

    // How many submissions a window may make now with this account: what is left of
    // MaxLogins, or, with the budget spent, 1 once the hour since the last one has passed
    // and 0 before.
    int allowedSubmissions(const QString &user, const QString &password) const;
    // A window submitted the form with this account.
    void submitted(const QString &user, const QString &password);
    // A member page proved the login good, or the user name or password box changed.
    void clear();
    int unconfirmed() const { return m_unconfirmed; }

private:
    QByteArray fingerprint(const QString &user, const QString &password) const;

    QByteArray m_key;
    QByteArray m_account; // the fingerprint of the account the count is for
    int m_unconfirmed = 0;
    // When the account was last submitted, on the clock that goes on through sleep and
    // never steps back (a clock set back must not stretch the hour).
    qint64 m_lastSubmission = 0;
};
