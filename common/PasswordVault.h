#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// Seals the stored password so that it is never written in the clear.
//
// Linux: a random 32-byte key kept in the Secret Service seals the password with
// crypto_secretbox (a fresh nonce for every write); the key is held in memory once found
// and wiped at exit. Windows: the per-user data-protection API. Sealed text carries a
// mark; text without it is clear text left by earlier installations and opens as it is.
//
// The keyring is only ever asked asynchronously, so a keyring that must be unlocked may
// show its prompt, and a missing one fails fast, without any window waiting on it. A key
// is made only when asked for (StoredPassword asks to seal a password the user typed),
// never because a lookup found none.
class PasswordVault : public QObject {
    Q_OBJECT
public:
    static const QString Mark;

    static PasswordVault &instance();
    ~PasswordVault() override;

    // Starts looking the key up, letting the keyring ask to be unlocked (once per run).
    // Harmless to call again.
    void start();
    // Looks the key up again without any unlock prompt, after a lookup that found none
    // or could not ask (no Secret Service yet, a keyring still locked).
    void retry();

    // Whether the key is there; false while it is looked up, or when there is none.
    bool isReady() const { return m_state == State::Ready; }
    bool isLooking() const { return m_state == State::Looking || m_state == State::Creating; }

    // The sealed form of `password`, or nothing when no key is at hand now. Never makes a
    // key.
    std::optional<QString> seal(const QString &password) const;
    // The password in `stored`: unmarked text as it is; marked text opened with the key.
    // Nothing when it cannot be opened (no key yet, another key, tampered text).
    std::optional<QString> open(const QString &stored) const;

    // True when the Secret Service answered that it holds no key: one may be made.
    bool mayMakeKey() const { return m_state == State::Missing; }
    // Makes a new key and stores it in the Secret Service, which may ask the user (for a
    // keyring to keep it in). `settled` tells when it is there; `refused` when the user
    // cancelled or it could not be stored.
    void makeKey();

    // A fingerprint of `text` made with the key (nothing while no key of ours is at hand):
    // it tells one password from another and, without the key, nothing of either.
    std::optional<QByteArray> fingerprint(const QString &text) const;

    // Whether `stored` is sealed, by this version or another ("sealed:" and a version):
    // sealed text is never clear text, whether or not it opens.
    static bool isSealed(const QString &stored) { return stored.startsWith(QLatin1String("sealed:")); }

    // Sealing itself, with a given key (32 bytes; where the platform protects the
    // password without a key of ours, the key is not used).
    static std::optional<QString> sealWith(const QByteArray &key, const QString &password);
    static std::optional<QString> openWith(const QByteArray &key, const QString &stored);
    static constexpr int KeyBytes = 32;

Q_SIGNALS:
    // A lookup or a key creation ended; `ready` says whether the key is there now.
    void settled(bool ready);
    // Making a key was cancelled by the user, or failed.
    void refused();

private:
    PasswordVault();
    enum class State {
        Idle, // not asked yet
        Looking, // a lookup is on its way
        Creating, // a new key is being stored
        Ready, // the key is in memory
        Missing, // the Secret Service holds no key
        Unavailable, // no Secret Service, a locked keyring, or an error
    };
    void lookUp(bool mayPrompt);
    void createKey(); // a random key, stored in the Secret Service
    void found(const QByteArray &key, bool serviceAnswered);
    void created(const QByteArray &key);

    struct Platform;
    friend struct Platform;
    void *m_cancellable = nullptr;
    QByteArray m_key;
    State m_state = State::Idle;
};
