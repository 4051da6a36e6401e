#pragma once

#include <QObject>
#include <QString>

class TTimer;

// The password as it is kept between runs, behind the password box: read at start and
// opened once its key is at hand, sealed and stored when the user has typed one.
//
// - At start the key is asked for once (a locked keyring may ask to be unlocked then,
//   never while the user types). While a sealed password waits for its key, the key is
//   looked up again now and then, quietly; the box fills when it comes, unless the user
//   has typed meanwhile.
// - A typed password is sealed once typing pauses or the box is left, not on every
//   keystroke. Only then may a key be made, which may make the keyring ask for a new
//   password of its own; if the user cancels that, or making the key fails, no key is made
//   and nothing asks again in this run until the box is edited again.
// - A password left in the clear by an earlier installation is sealed in place as soon as
//   the key is at hand (never making a key for it).
// - Only the sealed form is ever written. A write that fails keeps the password pending,
//   said once, and tried again at the next change or seal.
// - While a stored password has not been opened in this run, a box emptied again is no
//   change: the stored value stays.
class StoredPassword : public QObject {
    Q_OBJECT
public:
    explicit StoredPassword(QObject *parent = nullptr);
    ~StoredPassword() override;

    // Reads the stored password and asks for its key; the text for the box now ("" while
    // the key is out of reach).
    QString load();
    // The box's text changed by the user.
    void edited(const QString &text);
    // The box lost the keyboard: what was typed is sealed now.
    void left();
    // True while the stored password cannot be opened yet and the user has typed none
    // (`boxText` empty): a login now would go out with an empty password.
    bool withheld(const QString &boxText) const;
    // While withheld: whether the stored value cannot open as things are (the keyring holds
    // no key of ours, the key at hand does not open it, or another version sealed it), as
    // against a key that is only out of reach for now (no keyring yet, or one locked).
    bool unreadable() const;

    // How long typing must pause before the password is sealed, and how often a key out
    // of reach is looked up again (tests shorten both).
    // How long typing must pause before the password is sealed, and how often a key out
    // of reach is tried again.
    static constexpr int DefaultSealDelayMs = 1500;
    static constexpr int DefaultRetryMs = 30000;
    void setSealDelay(int ms);
    void setRetryInterval(int ms);

Q_SIGNALS:
    // The key came and opened the stored password: the text for the box.
    void opened(const QString &password);
    // The typed password was stored (sealed).
    void stored();

private:
    void keySettled(bool ready);
    void keyRefused();
    void seal(bool mayMakeKey);
    bool storedPending() const;
    void retryLater();

    QString m_stored; // as read at start: sealed, or clear text of an earlier installation
    QString m_pending; // typed (or clear text found at start), not sealed yet
    bool m_hasPending = false;
    bool m_opened = false;
    bool m_edited = false;
    // The user cancelled the keyring's prompt, or making a key failed: no new key until
    // the next edit.
    bool m_keyRefused = false;
    bool m_clearFromBefore = false; // what is pending is an earlier installation's clear text
    bool m_saidStaysClear = false;
    // A seal found the key being looked up, and goes on when the lookup ends.
    bool m_sealAfterLookup = false;
    // A failed write was said (once, until a write succeeds).
    bool m_saidUnsaved = false;
    TTimer *m_sealTimer = nullptr;
    TTimer *m_retry = nullptr;
};
