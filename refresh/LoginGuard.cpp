#include "LoginGuard.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "OwnFile.h"
#include "RunJournal.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {
const QString FileName = QStringLiteral("logins.json");
const QLatin1String AccountKey("account");
const QLatin1String CountKey("unconfirmed");
const QLatin1String WallKey("lastAt");
// A count kept for whichever account comes (the file could not be read).
const QByteArray AnyAccount("*");
} // namespace

QString LoginGuard::defaultPath()
{
    return QFileInfo(RunJournal::defaultPath()).path() + QLatin1Char('/') + FileName;
}

LoginGuard::LoginGuard(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_key(32, Qt::Uninitialized)
{
    // Must come before any fingerprint is made: those made with another key never match.
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
    load();
}

// Gives 64 hex digits, the length load() expects of an account. The fixed prefix makes the result
// differ from a plain SHA-256 of the name.
QByteArray LoginGuard::accountOf(const QString &user) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("kestrova-login-budget");
    hash.addData(user.toUtf8());
    return hash.result().toHex();
}

QByteArray LoginGuard::passwordMac(const QString &user, const QString &password) const
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_key);
    mac.addData(user.toUtf8());
    // The zero byte separates the two texts: without it, user "ab" with password "c" would give
    // the same fingerprint as "a" with "bc". The length is passed because the text would otherwise
    // end at that byte.
    mac.addData("\0", 1);
    mac.addData(password.toUtf8());
    return mac.result();
}

bool LoginGuard::isAccount(const QString &user, const QString &password) const
{
    // A count read from disk knows the user name only; the password it was for is the one
    // stored, since changing the box clears the count.
    if (m_account == AnyAccount)
        return true;
    return m_account == accountOf(user) && (m_password.isEmpty() || m_password == passwordMac(user, password));
}

int LoginGuard::allowedSubmissions(const QString &user, const QString &password) const
{
    // The count binds only its own account. With 2 unconfirmed, the same account and password get
    // 3 - 2 = 1, another password known to differ gets 3.
    if (m_unconfirmed == 0 || !isAccount(user, password))
        return MaxLogins;
    return std::max(0, MaxLogins - m_unconfirmed);
}

void LoginGuard::submitted(const QString &user, const QString &password)
{
    // Another account or password starts its own count, so this submission becomes its first. A
    // count kept for any account carries on, and belongs to this account from here.
    if (!isAccount(user, password))
        m_unconfirmed = 0;
    m_account = accountOf(user);
    m_password = passwordMac(user, password);
    m_unconfirmed = std::min(m_unconfirmed + 1, MaxLogins);
    m_lastWall = Clock::now();
    save();
    Q_EMIT changed();
}

void LoginGuard::departed()
{
    ++m_inFlight;
}

void LoginGuard::landed()
{
    if (m_inFlight == 0)
        return;
    --m_inFlight;
    Q_EMIT changed();
}

void LoginGuard::withdrawn()
{
    if (m_unconfirmed == 0)
        return;
    --m_unconfirmed;
    save();
    Q_EMIT changed();
}

void LoginGuard::confirmed()
{
    clear();
}

void LoginGuard::clear()
{
    // With nothing counted and no account kept, there is no write and no signal.
    if (m_unconfirmed == 0 && m_account.isEmpty())
        return;
    m_account.clear();
    m_password.clear();
    m_unconfirmed = 0;
    m_lastWall = QDateTime();
    save();
    Q_EMIT changed();
}

void LoginGuard::stopUntilTheUserActs()
{
    if (stopped())
        return;
    m_account = AnyAccount;
    m_unconfirmed = MaxLogins;
    m_lastWall = Clock::now();
    save();
    Q_EMIT changed();
}

void LoginGuard::retryOnce()
{
    if (m_unconfirmed < MaxLogins)
        return;
    // Leaves room for one: the count goes from 3 to 2, allowedSubmissions gives 1, and the next
    // submission brings it back to 3. The account stays, so the retry does not open a fresh
    // budget.
    m_unconfirmed = MaxLogins - 1;
    save();
    Q_EMIT changed();
}

void LoginGuard::load()
{
    const OwnFile::Contents file = OwnFile::read(m_path, MaxFileBytes);
    if (file.status == OwnFile::Status::Missing)
        return;
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(file.data, &error).object();
    const QJsonValue count = o.value(CountKey);
    // The type check matters: a missing or non-numeric count converts to 0 and would otherwise
    // pass for a whole budget.
    if (file.status == OwnFile::Status::Read && error.error == QJsonParseError::NoError && count.isDouble()
        && count.toDouble() <= 0) {
        return; // a whole budget
    }
    const QDateTime wall = QDateTime::fromString(o.value(WallKey).toString(), Qt::ISODateWithMs);
    const QByteArray account = o.value(AccountKey).toString().toLatin1();
    const double n = count.toDouble();
    // A fraction such as 0.5 passes neither this check nor the one above, and so counts as spent.
    if (file.status == OwnFile::Status::Read && count.isDouble() && n >= 1
        && (account.size() == 64 || account == AnyAccount)) {
        m_account = account;
        // Compared as a double first, since a huge number from the file would not fit an int.
        m_unconfirmed = n >= MaxLogins ? MaxLogins : int(n);
        m_lastWall = wall;
        qCDebug(lcRefresh).noquote() << QStringLiteral("%1 logins unconfirmed since an earlier start, the last at %2")
                                            .arg(m_unconfirmed)
                                            .arg(m_lastWall.toString(Qt::ISODate));
        return;
    }
    // Something is there that is not the budget: it counts as spent, for every account.
    m_account = AnyAccount;
    m_unconfirmed = MaxLogins;
    qCWarning(lcApp).noquote() << QCoreApplication::translate("LoginGuard",
        "the login budget %1 cannot be read; automatic logins stay stopped until the user name or "
        "password changes, or 重试登录")
                                      .arg(QDir::toNativeSeparators(m_path));
    if (file.status == OwnFile::Status::Read)
        QFile::rename(m_path, OwnFile::asideName(m_path));
}

void LoginGuard::save()
{
    QJsonObject o;
    // A zero count is written without account or time; load() takes it as a whole budget.
    if (m_unconfirmed > 0) {
        o.insert(AccountKey, QString::fromLatin1(m_account));
        o.insert(CountKey, m_unconfirmed);
        if (m_lastWall.isValid())
            o.insert(WallKey, Clock::stamp(m_lastWall));
    } else {
        o.insert(CountKey, 0);
    }
    const QString why = OwnFile::replace(m_path, QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    const bool ok = why.isEmpty();
    // Warns once for a row of failed writes; a write that succeeds rearms the warning.
    if (!ok && !m_warned) {
        qCWarning(lcApp).noquote() << QCoreApplication::translate(
            "LoginGuard", "the login budget cannot be kept across starts: %1 (%2)")
                                          .arg(QDir::toNativeSeparators(m_path), why);
    }
    m_warned = !ok;
}
