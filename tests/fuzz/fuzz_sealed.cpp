// The sealed password's text (PSW): whatever it holds, opening it never crashes; a text in
// the clear (an earlier installation's) is the password as it stands.
#include "FuzzInput.h"
#include "PasswordVault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString stored = fuzzText(data, size);
    const QByteArray key(PasswordVault::KeyBytes, 'k');
    const std::optional<QString> opened = PasswordVault::openWith(key, stored);
    if (!PasswordVault::isSealed(stored))
        FUZZ_CHECK(opened == stored);
    // The text as a password seals and opens back as itself.
    if (const std::optional<QString> sealed = PasswordVault::sealWith(key, stored))
        FUZZ_CHECK(PasswordVault::openWith(key, *sealed) == stored);
    return 0;
}
