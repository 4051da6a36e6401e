#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// Seals the stored password so that it is never written in the clear.
//
// Linux: a random 32-byte key kept in the Secret Service (created on first need, looked up
// once per run, held in memory and wiped at exit) seals the password with
// crypto_secretbox (a fresh nonce for every write). Windows: the per-user data-protection
// API. Sealed text carries a mark; text without it is clear text left by earlier
// installations and opens as it is.
//
// The keyring is only ever asked asynchronously: a keyring that must be unlocked may show
// its prompt, and a missing one fails fast, without the window waiting on it.
class PasswordVault : public QObject {
    Q_OBJECT
public:
    static const QString Mark;

    static PasswordVault &instance();
    ~PasswordVault() override;

    // Starts looking the key up (once). Harmless to call again.
    void start();
    // Whether the key is there; false while it is looked up, or when there is none.
    bool isReady() const { return m_state == State::Ready; }
    bool hasFailed() const { return m_state == State::Failed; }
    // Waits for the lookup for at most `ms` milliseconds, running the event loop.
    bool waitUntilSettled(int ms);

    // The sealed form of `password`, or nothing when no key is available.
    std::optional<QString> seal(const QString &password);
    // The password in `stored`: unmarked text as it is; marked text opened with the key,
    // or "" when it cannot be opened (no key, another key, tampered text).
    QString open(const QString &stored);

    static bool isSealed(const QString &stored) { return stored.startsWith(Mark); }

Q_SIGNALS:
    // The lookup ended: the key is ready, or there will be none this run.
    void settled(bool ready);

private:
    PasswordVault();
    enum class State { Idle, Looking, Ready, Failed };
    void finish(const QByteArray &key);

#ifndef Q_OS_WIN
    struct Glib;
    friend struct Glib;
    void *m_cancellable = nullptr;
#endif
    QByteArray m_key;
    State m_state = State::Idle;
};
