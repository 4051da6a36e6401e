#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

// The one budget of login submissions, shared by every refresh window and kept across
// starts of the program, so that the account is never put at risk of a lockout, however
// many windows run at once, however slowly the site answers, and however often the program
// is started or killed. A submission counts from the moment it is sent until the site has
// shown that it kept the login and answered the refresh call (confirmed), or the user acts:
// a change of the user name or password box (clear), or 重试登录 (one more). At MaxLogins
// unconfirmed submissions, automatic logins stop: none goes out until then, however long
// it takes, since sites that lock an account count failures in a row, not per hour.
//
// The state is a small file beside the run history, owner-only, replaced whole at each
// change (a kill leaves the old state or the new one). It names the account by a hash of
// its user name; nothing of the password goes to disk. A file that is there but cannot be
// read as the budget counts as spent, for whichever account: an unreadable budget never
// opens the account to logins again.
class LoginGuard : public QObject {
    Q_OBJECT
public:
    // Unconfirmed submissions allowed before automatic logins stop. A wrong password so
    // costs three failed logins in all, not three per window, nor three per start.
    static constexpr int MaxLogins = 3;
    // What the file may hold, at most; more is not the budget.
    static constexpr qint64 MaxFileBytes = 64 * 1024;

    // Beside the run history: $XDG_STATE_HOME/kestrova-refresher/logins.json.
    static QString defaultPath();

    // Reads the state kept at `path` (none there: the budget is whole).
    explicit LoginGuard(const QString &path = defaultPath(), QObject *parent = nullptr);

    // How many submissions a window may make now with this account: what is left of
    // MaxLogins (0 once it is spent).
    int allowedSubmissions(const QString &user, const QString &password) const;
    // A window is about to submit the form with this account (kept before it goes).
    void submitted(const QString &user, const QString &password);
    // A login counted before the program's click that, as the window saw, never left (no
    // click was made, or nothing went out after it): it is given back.
    void withdrawn();
    // The site kept a submission's login and answered the refresh call: the login was good.
    void confirmed();
    // The user name or password box changed, or the user logged in by hand: a new account
    // or password is worth a try, the budget is whole again.
    void clear();
    // The site refuses the refresh though a login went through: no more logins until the
    // user acts, as with the budget spent.
    void stopUntilTheUserActs();
    // 重试登录: one more submission, with the budget spent.
    void retryOnce();

    int unconfirmed() const { return m_unconfirmed; }

    // Logins of this program's windows that went out and whose fate their windows do not
    // know yet: another window meeting the login page with the budget spent waits for them.
    void departed();
    void landed();
    int inFlight() const { return m_inFlight; }
    // Automatic logins are stopped until the user acts.
    bool stopped() const { return m_unconfirmed >= MaxLogins; }

    QString path() const { return m_path; }

Q_SIGNALS:
    // The count changed.
    void changed();

private:
    QByteArray accountOf(const QString &user) const;
    QByteArray passwordMac(const QString &user, const QString &password) const;
    bool isAccount(const QString &user, const QString &password) const;
    void load();
    void save();

    QString m_path;
    QByteArray m_key; // for the password's fingerprint, made for this run, never stored
    QByteArray m_account; // the hash of the user name the count is for; AnyAccount for all
    QByteArray m_password; // the password's fingerprint; empty when the count came from disk
    int m_unconfirmed = 0;
    int m_inFlight = 0;
    QDateTime m_lastWall; // the last submission, for the diagnostics
    bool m_warned = false;
};
