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
    if (m_refused.isEmpty() || m_refused != fingerprint(user, password))
        return MaxLogins;
    if (Clock::sinceBootMs() - m_lastSubmission < RefusedRetryMs)
        return 0;
    return 1;
}

void LoginGuard::submitted(const QString &user, const QString &password)
{
    if (!m_refused.isEmpty() && m_refused == fingerprint(user, password))
        m_lastSubmission = Clock::sinceBootMs();
}

void LoginGuard::refused(const QString &user, const QString &password)
{
    const QByteArray account = fingerprint(user, password);
    if (account != m_refused) {
        m_refused = account;
        // The refusal just seen counts as the last submission.
        m_lastSubmission = Clock::sinceBootMs();
    }
}

void LoginGuard::clear()
{
    m_refused.clear();
    m_lastSubmission = 0;
}
