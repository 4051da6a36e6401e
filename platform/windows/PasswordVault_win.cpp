// The password sealed with the per-user data-protection API; no key of ours is needed.
#include "PasswordVault.h"

// windows.h first: dpapi.h builds on it.
#include <windows.h>

#include <dpapi.h>

// Seals the stored password with CryptProtectData and opens it with CryptUnprotectData. Windows
// holds the key, so lookUp and createKey report a fixed id at once, and sealWith and openWith
// ignore their key argument. Sealed text is Mark followed by the Base64 of the encrypted bytes.
struct PasswordVault::Platform { };

PasswordVault::~PasswordVault() = default;

void PasswordVault::lookUp(bool)
{
    m_state = State::Looking;
    found(QByteArrayLiteral("dpapi"), true); // stands for the user's own key
}

void PasswordVault::createKey()
{
    created(QByteArrayLiteral("dpapi"));
}

std::optional<QString> PasswordVault::sealWith(const QByteArray &, const QString &password)
{
    const QByteArray clear = password.toUtf8();
    DATA_BLOB in { DWORD(clear.size()), reinterpret_cast<BYTE *>(const_cast<char *>(clear.data())) };
    DATA_BLOB out {};
    // With prompts forbidden the call fails instead of asking the user; the caller then gets no
    // value.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QByteArray sealed(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return Mark + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> PasswordVault::openWith(const QByteArray &, const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    if (!stored.startsWith(Mark))
        return std::nullopt; // sealed by another version
    QByteArray sealed = QByteArray::fromBase64(stored.mid(Mark.size()).toLatin1());
    DATA_BLOB in { DWORD(sealed.size()), reinterpret_cast<BYTE *>(sealed.data()) };
    DATA_BLOB out {};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QString clear = QString::fromUtf8(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return clear;
}
