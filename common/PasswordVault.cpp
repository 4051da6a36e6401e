#include "PasswordVault.h"

#include <QEventLoop>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#undef signals
#include <libsecret/secret.h>
#include <sodium.h>
#endif

const QString PasswordVault::Mark = QStringLiteral("sealed:v1:");

PasswordVault &PasswordVault::instance()
{
    static PasswordVault vault;
    return vault;
}

PasswordVault::PasswordVault() = default;

bool PasswordVault::waitUntilSettled(int ms)
{
    start();
    if (m_state == State::Looking) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        connect(this, &PasswordVault::settled, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return m_state == State::Ready;
}

#ifdef Q_OS_WIN

PasswordVault::~PasswordVault() = default;

void PasswordVault::start()
{
    if (m_state == State::Idle)
        m_state = State::Ready; // the data-protection API needs no key of ours
}

void PasswordVault::finish(const QByteArray &) { }

std::optional<QString> PasswordVault::seal(const QString &password)
{
    const QByteArray clear = password.toUtf8();
    DATA_BLOB in { DWORD(clear.size()), reinterpret_cast<BYTE *>(const_cast<char *>(clear.data())) };
    DATA_BLOB out {};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return Mark + QString::fromLatin1(sealed.toBase64());
}

QString PasswordVault::open(const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    QByteArray sealed = QByteArray::fromBase64(stored.mid(Mark.size()).toLatin1());
    DATA_BLOB in { DWORD(sealed.size()), reinterpret_cast<BYTE *>(sealed.data()) };
    DATA_BLOB out {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    const QString clear = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return clear;
}

#else

namespace {

const SecretSchema *keySchema()
{
    static const SecretSchema schema = {
        "net.vlok.KestrovaRefresher.PasswordKey",
        SECRET_SCHEMA_NONE,
        {
            { "application", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SecretSchemaAttributeType(0) },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

QByteArray appName()
{
    // The key item's "application" attribute in the Secret Service.
    return QByteArrayLiteral("kestrova-refresher");
}

} // namespace

struct PasswordVault::Glib {
    static void searched(GObject *, GAsyncResult *result, gpointer)
    {
        GError *error = nullptr;
        GList *items = secret_password_search_finish(result, &error);
        if (error) {
            const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
            g_error_free(error);
            if (!cancelled)
                instance().finish({});
            return;
        }
        PasswordVault &vault = instance();
        if (!items) {
            create(vault);
            return;
        }
        QByteArray key;
        for (GList *l = items; l && key.isEmpty(); l = l->next) {
            SecretValue *value = secret_item_get_secret(SECRET_ITEM(l->data));
            if (!value)
                continue;
            gsize length = 0;
            const gchar *text = secret_value_get(value, &length);
            const QByteArray decoded = QByteArray::fromBase64(QByteArray(text, qsizetype(length)));
            if (decoded.size() == crypto_secretbox_KEYBYTES)
                key = decoded;
            secret_value_unref(value);
        }
        g_list_free_full(items, g_object_unref);
        // An item that stays locked is not replaced: its key may still open the stored
        // password in a later run.
        vault.finish(key);
    }

    static void create(PasswordVault &vault)
    {
        QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(key.data(), size_t(key.size()));
        QByteArray encoded = key.toBase64();
        auto *pending = new QByteArray(key);
        sodium_memzero(key.data(), size_t(key.size()));
        const QByteArray name = appName();
        secret_password_store(keySchema(), SECRET_COLLECTION_DEFAULT, "Kestrova refresher password key",
            encoded.constData(), static_cast<GCancellable *>(vault.m_cancellable), &Glib::stored, pending,
            "application", name.constData(), nullptr);
        sodium_memzero(encoded.data(), size_t(encoded.size()));
    }

    static void stored(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *pending = static_cast<QByteArray *>(data);
        GError *error = nullptr;
        const gboolean ok = secret_password_store_finish(result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error)
            g_error_free(error);
        if (!cancelled)
            instance().finish(ok ? *pending : QByteArray());
        sodium_memzero(pending->data(), size_t(pending->size()));
        delete pending;
    }
};

PasswordVault::~PasswordVault()
{
    if (m_cancellable) {
        g_cancellable_cancel(static_cast<GCancellable *>(m_cancellable));
        g_object_unref(m_cancellable);
    }
    if (!m_key.isEmpty())
        sodium_memzero(m_key.data(), size_t(m_key.size()));
}

void PasswordVault::start()
{
    if (m_state != State::Idle)
        return;
    if (sodium_init() < 0) {
        m_state = State::Failed;
        return;
    }
    m_state = State::Looking;
    m_cancellable = g_cancellable_new();
    const QByteArray name = appName();
    secret_password_search(keySchema(), SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        static_cast<GCancellable *>(m_cancellable), &Glib::searched, nullptr, "application", name.constData(),
        nullptr);
}

void PasswordVault::finish(const QByteArray &key)
{
    if (m_state != State::Looking)
        return;
    m_key = key;
    m_state = key.isEmpty() ? State::Failed : State::Ready;
    Q_EMIT settled(m_state == State::Ready);
}

std::optional<QString> PasswordVault::seal(const QString &password)
{
    start();
    if (m_state != State::Ready)
        return std::nullopt;
    QByteArray clear = password.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(clear.constData()),
        quint64(clear.size()), nonce, reinterpret_cast<const unsigned char *>(m_key.constData()));
    sodium_memzero(clear.data(), size_t(clear.size()));
    return Mark + QString::fromLatin1(box.toBase64());
}

QString PasswordVault::open(const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    waitUntilSettled(2000);
    if (m_state != State::Ready)
        return {};
    const QByteArray box = QByteArray::fromBase64(stored.mid(Mark.size()).toLatin1());
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (box.size() < overhead)
        return {};
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    QByteArray clear(box.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
            quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce,
            reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return {};
    const QString text = QString::fromUtf8(clear);
    sodium_memzero(clear.data(), size_t(clear.size()));
    return text;
}

#endif
