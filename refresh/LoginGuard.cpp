#include "LoginGuard.h"

#include "Clock.h"
#include "Diagnostics.h"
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
#include <QSaveFile>

namespace {
const QString FileName = QStringLiteral("logins.json");
const QLatin1String AccountKey("account");
const QLatin1String CountKey("unconfirmed");
const QLatin1String WallKey("lastAt");
const QLatin1String BootKey("lastBootMs");
const QLatin1String BootIdKey("boot");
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
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
    load();
}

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
    mac.addData("\0", 1);
    mac.addData(password.toUtf8());
    return mac.result();
}

bool LoginGuard::isAccount(const QString &user, const QString &password) const
{
    // A count read from disk knows the user name only; the password it was for is the one
    // stored, since changing the box clears the count.
    return m_account == accountOf(user) && (m_password.isEmpty() || m_password == passwordMac(user, password));
}

qint64 LoginGuard::sinceLastSubmission()
{
    const qint64 wall = m_lastWall.msecsTo(Clock::now());
    const qint64 boot = Clock::sinceBootMs() - m_lastBoot;
    const QString bootId = Clock::bootId();
    qint64 since = wall;
    if (!bootId.isEmpty() && bootId == m_bootId)
        since = boot; // the same boot: the clock that no setting moves
    else if (bootId.isEmpty() && boot >= 0)
        since = std::min(wall, boot); // a boot we cannot tell: the shorter of the two
    if (since < 0) {
        // The wall clock went back past the submission (across a reboot): the hour counts
        // again from now, never from a moment that has not come yet.
        m_lastWall = Clock::now();
        m_lastBoot = Clock::sinceBootMs();
        m_bootId = bootId;
        save();
        since = 0;
    }
    return since;
}

int LoginGuard::allowedSubmissions(const QString &user, const QString &password)
{
    if (m_unconfirmed == 0 || !isAccount(user, password))
        return MaxLogins;
    if (m_unconfirmed < MaxLogins)
        return MaxLogins - m_unconfirmed;
    return sinceLastSubmission() < RefusedRetryMs ? 0 : 1;
}

std::optional<QDateTime> LoginGuard::heldUntil()
{
    if (m_unconfirmed < MaxLogins)
        return std::nullopt;
    const qint64 since = sinceLastSubmission();
    if (since >= RefusedRetryMs)
        return std::nullopt;
    return Clock::now().addMSecs(RefusedRetryMs - since);
}

void LoginGuard::submitted(const QString &user, const QString &password)
{
    if (!isAccount(user, password))
        m_unconfirmed = 0;
    m_account = accountOf(user);
    m_password = passwordMac(user, password);
    ++m_unconfirmed;
    m_lastWall = Clock::now();
    m_lastBoot = Clock::sinceBootMs();
    m_bootId = Clock::bootId();
    save();
    Q_EMIT changed();
}

void LoginGuard::confirmed()
{
    clear();
}

void LoginGuard::clear()
{
    if (m_unconfirmed == 0 && m_account.isEmpty())
        return;
    m_account.clear();
    m_password.clear();
    m_unconfirmed = 0;
    m_lastWall = QDateTime();
    m_lastBoot = 0;
    m_bootId.clear();
    save();
    Q_EMIT changed();
}

void LoginGuard::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject o = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const int count = o.value(CountKey).toInt();
    const QDateTime wall = QDateTime::fromString(o.value(WallKey).toString(), Qt::ISODateWithMs);
    const QByteArray account = o.value(AccountKey).toString().toLatin1();
    if (count <= 0 || !wall.isValid() || account.isEmpty())
        return;
    m_account = account;
    m_unconfirmed = std::min(count, MaxLogins);
    m_lastWall = wall;
    m_lastBoot = qint64(o.value(BootKey).toDouble());
    m_bootId = o.value(BootIdKey).toString();
    qCDebug(lcRefresh).noquote() << QStringLiteral("%1 logins unconfirmed since an earlier start, the last at %2")
                                        .arg(m_unconfirmed)
                                        .arg(m_lastWall.toString(Qt::ISODate));
}

void LoginGuard::save()
{
    QJsonObject o;
    if (m_unconfirmed > 0) {
        o.insert(AccountKey, QString::fromLatin1(m_account));
        o.insert(CountKey, m_unconfirmed);
        o.insert(WallKey, m_lastWall.toOffsetFromUtc(m_lastWall.offsetFromUtc()).toString(Qt::ISODateWithMs));
        o.insert(BootKey, double(m_lastBoot));
        o.insert(BootIdKey, m_bootId);
    } else {
        o.insert(CountKey, 0);
    }
    const QString folder = QFileInfo(m_path).path();
    QSaveFile file(m_path);
    bool ok = QDir().mkpath(folder);
    if (ok) {
        keepToOwner(folder, true);
        ok = file.open(QIODevice::WriteOnly);
    }
    if (ok) {
        // The user's alone from the start.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ok = file.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n') > 0 && file.commit();
    }
    if (!ok && !m_warned) {
        qCWarning(lcApp).noquote() << QCoreApplication::translate(
            "LoginGuard", "the login budget cannot be kept across starts: %1 (%2)")
                                          .arg(QDir::toNativeSeparators(m_path), file.errorString());
    }
    m_warned = !ok;
}
