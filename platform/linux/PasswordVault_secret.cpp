// The password's key in the Secret Service (libsecret), and sealing with libsodium.
#include "PasswordVault.h"

#undef signals
#include <libsecret/secret.h>
#include <sodium.h>

namespace {

// Describes how the key item is filed: one string attribute, "application", under the schema's
// name. With SECRET_SCHEMA_NONE libsecret matches the name as well as the attribute, so changing
// either leaves a key stored earlier unfound.
const SecretSchema *keySchema()
{
    // Static because the search and the store go on after the calls that start them have returned.
    // The null entry ends the attribute list.
    static const SecretSchema schema = {
        "net.vlok.KestrovaRefresher.PasswordKey",
        SECRET_SCHEMA_NONE,
        {
            { "application", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SecretSchemaAttributeType(0) },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

// The key item's "application" attribute in the Secret Service.
const char AppName[] = "kestrova-refresher";

} // namespace

// Holds the callbacks that libsecret runs when a search or a store ends. They are plain C
// callbacks, so they reach the vault through instance().
struct PasswordVault::Platform {
    // Static so that it can still be read once the vault is destroyed: a cancelled request may
    // report back after that, and must then not touch instance().
    static inline bool shuttingDown = false;

    // Ends the search begun by lookUp() and hands found() the key, empty if there is none, with a
    // flag that is false when the store failed or an item stayed locked.
    static void searched(GObject *, GAsyncResult *result, gpointer)
    {
        GError *error = nullptr;
        GList *items = secret_password_search_finish(result, &error);
        if (error) {
            g_error_free(error);
            if (!shuttingDown)
                instance().found({}, false);
            return;
        }
        QByteArray key;
        bool locked = false;
        for (GList *l = items; l && key.isEmpty(); l = l->next) {
            SecretValue *value = secret_item_get_secret(SECRET_ITEM(l->data));
            if (!value) {
                locked = true;
                continue;
            }
            gsize length = 0;
            const gchar *text = secret_value_get(value, &length);
            QByteArray encoded(text, qsizetype(length));
            QByteArray decoded = QByteArray::fromBase64(encoded);
            // The item holds base64 text, 44 characters for a 32-byte key. Anything that decodes
            // to another length is passed over as no key.
            if (decoded.size() == crypto_secretbox_KEYBYTES)
                key = decoded;
            // Every copy of the key is wiped before it is let go.
            sodium_memzero(encoded.data(), size_t(encoded.size()));
            sodium_memzero(decoded.data(), size_t(decoded.size()));
            secret_value_unref(value);
        }
        g_list_free_full(items, g_object_unref);
        // An item that stays locked is not replaced: its key may still open the stored
        // password later, so that counts as out of reach, not as missing.
        instance().found(key, !locked);
        sodium_memzero(key.data(), size_t(key.size()));
    }

    // Ends the store begun by createKey(). The key is reported only once the service has kept it;
    // an empty array means it was not stored. This callback owns `data` and frees it on each path.
    static void stored(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *pending = static_cast<QByteArray *>(data);
        GError *error = nullptr;
        const gboolean ok = secret_password_store_finish(result, &error);
        if (error)
            g_error_free(error);
        // Our own cancellation only comes as the program ends, when nobody is waiting; any
        // other failure (the user dismissed the keyring's prompt among them) is a refusal.
        if (!shuttingDown)
            instance().created(ok ? *pending : QByteArray());
        sodium_memzero(pending->data(), size_t(pending->size()));
        delete pending;
    }
};

// The flag is raised before the cancelling, so that a callback set off by it already sees the
// shutdown.
PasswordVault::~PasswordVault()
{
    Platform::shuttingDown = true;
    if (m_cancellable) {
        g_cancellable_cancel(static_cast<GCancellable *>(m_cancellable));
        g_object_unref(m_cancellable);
    }
    if (!m_key.isEmpty())
        sodium_memzero(m_key.data(), size_t(m_key.size()));
}

// Starts the search and returns at once; the outcome comes through Platform::searched(). Only a
// libsodium that fails to start is settled here, as Unavailable.
void PasswordVault::lookUp(bool mayPrompt)
{
    if (sodium_init() < 0) {
        m_state = State::Unavailable;
        return;
    }
    m_state = State::Looking;
    if (!m_cancellable)
        m_cancellable = g_cancellable_new();
    // Without LOAD_SECRETS an item would come back with no secret and be taken for locked. UNLOCK
    // may bring up the keyring's prompt, so it is added only when the caller allows it.
    const int flags = SECRET_SEARCH_LOAD_SECRETS | (mayPrompt ? SECRET_SEARCH_UNLOCK : 0);
    secret_password_search(keySchema(), SecretSearchFlags(flags), static_cast<GCancellable *>(m_cancellable),
        &Platform::searched, nullptr, "application", AppName, nullptr);
}

// Relies on an earlier lookUp(), which starts libsodium and makes the cancellable through which
// the destructor stops a pending store.
void PasswordVault::createKey()
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QByteArray encoded = key.toBase64();
    auto *pending = new QByteArray(key);
    sodium_memzero(key.data(), size_t(key.size()));
    secret_password_store(keySchema(), SECRET_COLLECTION_DEFAULT, "Kestrova refresher password key",
        encoded.constData(), static_cast<GCancellable *>(m_cancellable), &Platform::stored, pending, "application",
        AppName, nullptr);
    // libsecret took its own copy of the text during the call, so this one can go although the
    // store is still under way.
    sodium_memzero(encoded.data(), size_t(encoded.size()));
}

// The result is Mark followed by the base64 of nonce, authentication tag and ciphertext. An 8-byte
// password gives 24 + 16 + 8 = 48 bytes, so 64 characters after Mark.
std::optional<QString> PasswordVault::sealWith(const QByteArray &key, const QString &password)
{
    if (key.size() != crypto_secretbox_KEYBYTES || sodium_init() < 0)
        return std::nullopt;
    QByteArray clear = password.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A new nonce for each sealing, since one must not serve twice under the same key. It is no
    // secret and travels at the front of the box for openWith() to read.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
        reinterpret_cast<const unsigned char *>(clear.constData()), quint64(clear.size()), nonce,
        reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(clear.data(), size_t(clear.size()));
    return Mark + QString::fromLatin1(box.toBase64());
}

// Reverses sealWith(). Text that was never sealed comes back unchanged, whatever the key; nullopt
// means sealed text that could not be opened.
std::optional<QString> PasswordVault::openWith(const QByteArray &key, const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    if (!stored.startsWith(Mark))
        return std::nullopt; // sealed by another version
    if (key.size() != crypto_secretbox_KEYBYTES || sodium_init() < 0)
        return std::nullopt;
    const QByteArray box = QByteArray::fromBase64(stored.mid(Mark.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A box of exactly 40 bytes is valid: it holds an empty password. Anything shorter would make
    // the size of `clear` below negative.
    if (box.size() < overhead)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray clear(box.size() - overhead, Qt::Uninitialized);
    // The tag is checked before anything is decrypted, so a wrong key or altered text ends in
    // nullopt, not in garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
            quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(clear);
    sodium_memzero(clear.data(), size_t(clear.size()));
    return text;
}
