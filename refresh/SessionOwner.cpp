#include "SessionOwner.h"

#include "Diagnostics.h"
#include "OwnFile.h"
#include "PasswordVault.h"
#include "RunJournal.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QLatin1String UserKey("user");
const QLatin1String PasswordKey("password");

bool isHexHash(const QByteArray &value)
{
    if (value.size() != 64)
        return false;
    return std::all_of(value.begin(), value.end(), [](char c) { return std::isxdigit(uchar(c)) != 0; });
}
} // namespace

QString SessionOwner::defaultPath()
{
    return QFileInfo(RunJournal::defaultPath()).path() + QStringLiteral("/session.json");
}

SessionOwner::Account SessionOwner::of(const QString &user, const QString &password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("kestrova-session");
    hash.addData(user.toUtf8());
    return { hash.result().toHex(), PasswordVault::instance().fingerprint(password) };
}

SessionOwner::SessionOwner(const QString &path)
    : m_path(path)
{
    const OwnFile::Contents file = OwnFile::read(m_path, MaxFileBytes);
    if (file.status != OwnFile::Status::Read)
        return;
    const QJsonObject o = QJsonDocument::fromJson(file.data).object();
    const QByteArray user = o.value(UserKey).toString().toLatin1();
    const QByteArray password = o.value(PasswordKey).toString().toLatin1();
    if (!isHexHash(user) || (!password.isEmpty() && !isHexHash(password)))
        return; // nobody's
    m_owner = Account { user, password.isEmpty() ? std::nullopt : std::optional<QByteArray>(password) };
}

bool SessionOwner::belongsTo(const Account &account) const
{
    if (!m_owner || m_owner->user != account.user)
        return false;
    return !m_owner->password || !account.password || *m_owner->password == *account.password;
}

void SessionOwner::record(const Account &account)
{
    if (m_owner == account)
        return;
    m_owner = account;
    save();
}

void SessionOwner::forget()
{
    if (!m_owner)
        return;
    m_owner.reset();
    save();
}

void SessionOwner::save()
{
    QJsonObject o;
    if (m_owner) {
        o.insert(UserKey, QString::fromLatin1(m_owner->user));
        if (m_owner->password)
            o.insert(PasswordKey, QString::fromLatin1(*m_owner->password));
    }
    const QString why = OwnFile::replace(m_path, QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    if (!why.isEmpty())
        qCDebug(lcRefresh).noquote() << QStringLiteral("the session's account cannot be kept: %1").arg(why);
}
