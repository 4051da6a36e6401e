#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Which account the site's kept session (the refresh profile's cookies) belongs to, so
// that another account is a new login, never a ride on the old one's session. Kept beside
// the login budget as hashes: the user name's, and a fingerprint of the password made with
// the password's own key (nothing of the password where no key of ours is at hand). The
// file is replaced whole at each change; one that cannot be read belongs to nobody.
class SessionOwner {
public:
    struct Account {
        QByteArray user;
        std::optional<QByteArray> password; // none where no key is at hand to make it
        bool operator==(const Account &) const = default;
    };

    static constexpr qint64 MaxFileBytes = 4096;
    // $XDG_STATE_HOME/kestrova-refresher/session.json.
    static QString defaultPath();
    static Account of(const QString &user, const QString &password);

    explicit SessionOwner(const QString &path = defaultPath());

    // Whether the kept session is `account`'s: the same user name, and no other password
    // where both fingerprints are known. A session nobody is recorded for is nobody's.
    bool belongsTo(const Account &account) const;
    // Whether the session is recorded as someone's.
    bool known() const { return m_owner.has_value(); }
    // The site showed that it keeps `account`'s login.
    void record(const Account &account);
    // The session was dropped, or the account changed: it belongs to nobody.
    void forget();

private:
    void save();

    QString m_path;
    std::optional<Account> m_owner;
};
