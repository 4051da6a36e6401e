#include "StoredPassword.h"

#include "Diagnostics.h"
#include "PasswordVault.h"
#include "Settings.h"
#include "SysPublic.h"
#include "TTimer.h"

#include <QCoreApplication>

namespace {
const QString PasswordSetting = Settings::Password.key();
}

StoredPassword::StoredPassword(QObject *parent)
    : QObject(parent)
    , m_sealTimer(new TTimer(DefaultSealDelayMs, false, this))
    , m_retry(new TTimer(DefaultRetryMs, false, this))
{
    m_sealTimer->setSingleShot(true);
    connect(m_sealTimer, &TTimer::OnTimer, this, [this] { seal(true); });
    connect(m_retry, &TTimer::OnTimer, this, [] { PasswordVault::instance().retry(); });
    PasswordVault &vault = PasswordVault::instance();
    connect(&vault, &PasswordVault::settled, this, &StoredPassword::keySettled);
    connect(&vault, &PasswordVault::refused, this, &StoredPassword::keyRefused);
}

StoredPassword::~StoredPassword()
{
    // What was typed and not sealed yet is sealed now, if the key is at hand.
    if (m_hasPending && m_edited && PasswordVault::instance().isReady())
        seal(false);
}

void StoredPassword::setSealDelay(int ms)
{
    m_sealTimer->setInterval(ms);
}

void StoredPassword::setRetryInterval(int ms)
{
    m_retry->setInterval(ms);
}

QString StoredPassword::load()
{
    PasswordVault &vault = PasswordVault::instance();
    vault.start();
    try {
        m_stored = LoadSetting(PasswordSetting);
    } catch (const SettingError &) {
        qCDebug(lcVault) << "the stored password is not text; taken as none";
        m_stored.clear();
    }
    const std::optional<QString> password = vault.open(m_stored);
    m_opened = password.has_value();
    if (!m_stored.isEmpty() && !PasswordVault::isSealed(m_stored)) {
        // Clear text of an earlier installation: sealed in place at once, with a key made for
        // it where the keyring holds none yet, as this version would have stored it.
        m_pending = m_stored;
        m_hasPending = true;
        m_clearFromBefore = true;
        seal(true);
    }
    return password.value_or(QString());
}

void StoredPassword::edited(const QString &text)
{
    if (text.isEmpty() && PasswordVault::isSealed(m_stored) && !m_opened) {
        // The stored password has not been opened in this run: a box emptied again is no
        // change. The stored value stays, and fills the box when its key comes.
        m_edited = false;
        m_hasPending = false;
        m_pending.clear();
        m_sealTimer->stop();
        return;
    }
    m_edited = true;
    m_pending = text;
    m_hasPending = true;
    // A new password may make a key again, even after a cancelled prompt.
    m_keyRefused = false;
    m_sealTimer->start();
}

void StoredPassword::left()
{
    if (m_hasPending && m_edited)
        seal(true);
}

bool StoredPassword::storedPending() const
{
    return PasswordVault::isSealed(m_stored) && !m_opened && !m_edited;
}

bool StoredPassword::withheld(const QString &boxText) const
{
    return storedPending() && boxText.isEmpty();
}

bool StoredPassword::unreadable() const
{
    if (!storedPending())
        return false;
    const PasswordVault &vault = PasswordVault::instance();
    return !m_stored.startsWith(PasswordVault::Mark) || vault.mayMakeKey() || vault.isReady();
}

void StoredPassword::seal(bool mayMakeKey)
{
    m_sealTimer->stop();
    if (!m_hasPending)
        return;
    PasswordVault &vault = PasswordVault::instance();
    if (const std::optional<QString> sealed = vault.seal(m_pending)) {
        if (!SaveSetting(PasswordSetting, *sealed)) {
            // Kept pending: tried again at the next change or seal.
            if (!std::exchange(m_saidUnsaved, true))
                qCWarning(lcVault).noquote() << QCoreApplication::translate(
                    "StoredPassword", "the password could not be saved; it is tried again at the next change");
            return;
        }
        m_saidUnsaved = false;
        m_stored = *sealed;
        m_opened = true;
        m_hasPending = false;
        m_clearFromBefore = false;
        m_pending.clear();
        qCDebug(lcVault) << "password stored, sealed";
        Q_EMIT stored();
        return;
    }
    if (vault.isLooking()) {
        // settled() comes back here, and may then make a key for what was typed.
        m_sealAfterLookup = mayMakeKey;
        return;
    }
    if (mayMakeKey && (m_edited || m_clearFromBefore) && !m_keyRefused && vault.mayMakeKey()) {
        qCDebug(lcVault) << (m_edited ? "making a key for the typed password"
                                      : "making a key for the password "
                                        "stored in the clear");
        vault.makeKey();
        return;
    }
    if (m_clearFromBefore && !m_edited && !std::exchange(m_saidStaysClear, true))
        qCWarning(lcVault).noquote() << QCoreApplication::translate("StoredPassword",
            "the password an earlier version stored in the clear stays so until a keyring is there to seal it");
    retryLater();
}

void StoredPassword::retryLater()
{
    if (!m_retry->isCounting()) {
        qCDebug(lcVault) << "waiting for the key; looking it up again every" << m_retry->Interval() << "ms";
        m_retry->start();
    }
}

void StoredPassword::keySettled(bool ready)
{
    const bool sealWasWaiting = std::exchange(m_sealAfterLookup, false);
    if (!ready) {
        // A lookup that a seal waited for may end in making a key; a quiet retry never does.
        if (sealWasWaiting && m_hasPending) {
            seal(true);
            return;
        }
        if (m_hasPending || storedPending())
            retryLater();
        return;
    }
    m_retry->stop();
    if (m_hasPending) {
        // What was typed (or found in the clear) while the key was out of reach is
        // stored now, unless typing goes on.
        if (!m_sealTimer->isCounting())
            seal(false);
    }
    if (storedPending()) {
        if (const std::optional<QString> password = PasswordVault::instance().open(m_stored)) {
            m_opened = true;
            Q_EMIT opened(*password);
        } else {
            qCDebug(lcVault) << "the stored password does not open with the key";
        }
    }
}

void StoredPassword::keyRefused()
{
    // Cancelled, or the keyring could not make it: no new prompt in this run until the box
    // is edited again; the key is still looked up quietly, in case another program makes
    // the keyring usable.
    m_keyRefused = true;
    retryLater();
}
