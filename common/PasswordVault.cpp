/*
 * Moves the vault between its states and lets the key be used only in Ready. found() takes a
 * lookup's answer and created() a new key's; each drops one that arrives in a state other than its
 * own, and otherwise ends in settled. Without the key, seal() and fingerprint() return nothing
 * rather than wait, while open() still passes unmarked text through.
 */
#include "PasswordVault.h"

#include "Diagnostics.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

const QString PasswordVault::Mark = QStringLiteral("sealed:v1:");

PasswordVault &PasswordVault::instance()
{
    static PasswordVault vault;
    return vault;
}

PasswordVault::PasswordVault() = default;

void PasswordVault::start()
{
    if (m_state != State::Idle)
        return;
    qCDebug(lcVault) << "looking the key up";
    lookUp(true);
}

void PasswordVault::retry()
{
    if (m_state != State::Missing && m_state != State::Unavailable)
        return;
    qCDebug(lcVault) << "retrying the key quietly";
    lookUp(false);
}

void PasswordVault::found(const QByteArray &key, bool serviceAnswered)
{
    if (m_state != State::Looking)
        return;
    m_key = key;
    if (!key.isEmpty()) {
        m_state = State::Ready;
        qCDebug(lcVault) << "key found";
    } else if (serviceAnswered) {
        // Only an answered lookup may end here, as makeKey() starts from Missing alone: a key made
        // while a locked keyring holds another could leave passwords sealed with the old one
        // unopenable.
        m_state = State::Missing;
        qCDebug(lcVault) << "no key in the Secret Service";
    } else {
        m_state = State::Unavailable;
        qCDebug(lcVault) << "the key is out of reach (no Secret Service, or locked)";
    }
    Q_EMIT settled(m_state == State::Ready);
}

void PasswordVault::created(const QByteArray &key)
{
    if (m_state != State::Creating)
        return;
    if (key.isEmpty()) {
        // Cancelled or failed: the service still holds no key of ours.
        m_state = State::Missing;
        qCDebug(lcVault) << "no new key: the keyring's prompt was cancelled, or storing failed";
        Q_EMIT refused();
        Q_EMIT settled(false);
        return;
    }
    m_key = key;
    m_state = State::Ready;
    qCDebug(lcVault) << "new key stored";
    Q_EMIT settled(true);
}

void PasswordVault::makeKey()
{
    if (m_state != State::Missing)
        return;
    // Set before the request, since created() ignores an answer in any other state and a second
    // makeKey() must be turned away.
    m_state = State::Creating;
    createKey();
}

std::optional<QString> PasswordVault::seal(const QString &password) const
{
    if (m_state != State::Ready)
        return std::nullopt;
    return sealWith(m_key, password);
}

std::optional<QString> PasswordVault::open(const QString &stored) const
{
    if (!isSealed(stored))
        return stored;
    // Sealed by another version (a later one, read after a downgrade): never taken for a
    // password, whatever key is at hand.
    if (!stored.startsWith(Mark) || m_state != State::Ready)
        return std::nullopt;
    return openWith(m_key, stored);
}

std::optional<QByteArray> PasswordVault::fingerprint(const QString &text) const
{
    if (m_state != State::Ready || m_key.size() != KeyBytes)
        return std::nullopt;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_key);
    // A fixed label ahead of the text: changing it changes every fingerprint, so none made earlier
    // would match.
    mac.addData("kestrova-fingerprint");
    mac.addData(text.toUtf8());
    // 64 hex digits, from the 32 bytes of SHA-256.
    return mac.result().toHex();
}
