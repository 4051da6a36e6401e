#include "LoginGuard.h"

#include "Clock.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

LoginGuard::LoginGuard()
    : m_key(32, Qt::Uninitialized)
{
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
}

QByteArray LoginGuard::fingerprint(const QString &user, const QString &password) const
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, m_key);
    mac.addData(user.toUtf8());
    mac.addData("\0", 1);
    mac.addData(password.toUtf8());
    return mac.result();
}

int LoginGuard::allowedSubmissions(const QString &user, const QString &password) const
{
    if (m_unconfirmed == 0 || m_account != fingerprint(user, password))
        return MaxLogins;
    if (m_unconfirmed < MaxLogins)
        return MaxLogins - m_unconfirmed;
    return Clock::sinceBootMs() - m_lastSubmission < RefusedRetryMs ? 0 : 1;
}

void LoginGuard::submitted(const QString &user, const QString &password)
{
    const QByteArray account = fingerprint(user, password);
    if (account != m_account) {
        m_account = account;
        m_unconfirmed = 0;
    }
    ++m_unconfirmed;
    m_lastSubmission = Clock::sinceBootMs();
}

void LoginGuard::clear()
{
    m_account.clear();
    m_unconfirmed = 0;
    m_lastSubmission = 0;
}
