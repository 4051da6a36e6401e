// The login budget's file: whatever it holds, the count read is one the budget can have,
// and a file that is not a whole budget never reads as one.
#include "FuzzInput.h"
#include "LoginGuard.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logins.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const LoginGuard guard(path);
    FUZZ_CHECK(guard.unconfirmed() >= 0 && guard.unconfirmed() <= LoginGuard::MaxLogins);
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(fuzzBytes(data, size), &error);
    const bool whole = error.error == QJsonParseError::NoError && json.isObject()
        && json.object().value(QStringLiteral("unconfirmed")).isDouble()
        && json.object().value(QStringLiteral("unconfirmed")).toDouble() <= 0;
    if (!whole)
        FUZZ_CHECK(guard.unconfirmed() > 0);
    const int allowed = guard.allowedSubmissions(QStringLiteral("u"), QStringLiteral("p"));
    FUZZ_CHECK(allowed >= 0 && allowed <= LoginGuard::MaxLogins);
    QFile::remove(path);
    return 0;
}
