#include "LoginByHand.h"

#include "Diagnostics.h"
#include "LoginGuard.h"
#include "RunAddress.h"
#include "TTimer.h"
#include "Uweb.h"

#include <QBoxLayout>
#include <QLabel>

using RunAddress::shown;

LoginByHand::LoginByHand(TFweb &window, QBoxLayout *layout)
    : QObject(&window)
    , w(window)
{
    w.m_notice = new QLabel(QStringLiteral("请在下面的网页上登录（输入验证码等）。登录成功后，本窗口会自动关闭。"), &w);
    w.m_notice->setObjectName(QStringLiteral("LoginNotice"));
    w.m_notice->setContentsMargins(8, 6, 8, 6);
    w.m_notice->setWordWrap(true);
    layout->addWidget(w.m_notice);
}

void LoginByHand::filledFor(const QString &host)
{
    w.m_notice->setText(
        QStringLiteral("已为 %1 填入账号。请在下面的网页上登录（输入验证码等）。登录成功后，本窗口会自动关闭。")
            .arg(host));
}

void LoginByHand::loginProved()
{
    // The site kept the user's login and answered its refresh: the budget is whole again,
    // and later runs ride on the login.
    w.m_guard.clear();
    Q_EMIT w.sessionProved();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1: logged in by hand").arg(w.m_run);
    if (w.m_notice)
        w.m_notice->setText(QStringLiteral("已登录，网站已接受。本窗口即将关闭。"));
    w.m_closeReason = "logged in by hand";
    TTimer::singleShot(TFweb::ByHandDoneMs, this, [this] { w.close(); });
}
