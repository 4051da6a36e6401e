#include "RunOutcome.h"

#include <QCoreApplication>
#include <QStringList>

#include <iterator>

namespace RunOutcomes {

QString text(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::None:
        return {};
    case RunOutcome::Refreshed:
        return QStringLiteral("已刷新");
    case RunOutcome::LoginRefused:
        return QStringLiteral("登录被拒");
    case RunOutcome::KeyUnavailable:
        return QStringLiteral("口令未取到");
    case RunOutcome::AccountEmpty:
        return QStringLiteral("未填写账号");
    case RunOutcome::SiteUnreachable:
        return QStringLiteral("网站打不开");
    case RunOutcome::NoRefreshFunction:
        return QStringLiteral("页面无刷新功能");
    case RunOutcome::TimedOut:
        return QStringLiteral("超时");
    case RunOutcome::Offline:
        return QStringLiteral("网络未连接");
    }
    return {};
}

QString advice(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::None:
    case RunOutcome::Refreshed:
        return {};
    case RunOutcome::LoginRefused:
        return QCoreApplication::translate("RunOutcome",
            "Check the account on the site in a browser, then correct the user name or password in the "
            "main window");
    case RunOutcome::KeyUnavailable:
        return QCoreApplication::translate(
            "RunOutcome", "Unlock the desktop's keyring, or type the password into the main window again");
    case RunOutcome::AccountEmpty:
        return QCoreApplication::translate("RunOutcome", "Fill in the user name and the password in the main window");
    case RunOutcome::SiteUnreachable:
        return QCoreApplication::translate("RunOutcome",
            "Check the network and whether the site opens in a browser; if the site has moved, set its "
            "address as the README's section \"Configuration\" says");
    case RunOutcome::NoRefreshFunction:
        return QCoreApplication::translate(
            "RunOutcome", "The site has changed its pages; look out for an update of this program");
    case RunOutcome::TimedOut:
        return QCoreApplication::translate("RunOutcome",
            "Try 手动 (manual refresh); the README's section \"Diagnostics\" tells how to see what happened");
    case RunOutcome::Offline:
        return QCoreApplication::translate("RunOutcome", "Nothing to do: a refresh follows once the network is back");
    }
    return {};
}

QString printed(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::None:
        return {};
    case RunOutcome::Refreshed:
        return QCoreApplication::translate("RunOutcome", "refreshed");
    case RunOutcome::LoginRefused:
        return QCoreApplication::translate("RunOutcome", "login refused");
    case RunOutcome::KeyUnavailable:
        return QCoreApplication::translate("RunOutcome", "password not available");
    case RunOutcome::AccountEmpty:
        return QCoreApplication::translate("RunOutcome", "account not filled in");
    case RunOutcome::SiteUnreachable:
        return QCoreApplication::translate("RunOutcome", "site unreachable");
    case RunOutcome::NoRefreshFunction:
        return QCoreApplication::translate("RunOutcome", "no refresh function");
    case RunOutcome::TimedOut:
        return QCoreApplication::translate("RunOutcome", "timed out");
    case RunOutcome::Offline:
        return QCoreApplication::translate("RunOutcome", "offline");
    }
    return {};
}

QString id(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::None:
        return {};
    case RunOutcome::Refreshed:
        return QStringLiteral("refreshed");
    case RunOutcome::LoginRefused:
        return QStringLiteral("login-refused");
    case RunOutcome::KeyUnavailable:
        return QStringLiteral("key-unavailable");
    case RunOutcome::AccountEmpty:
        return QStringLiteral("account-empty");
    case RunOutcome::SiteUnreachable:
        return QStringLiteral("site-unreachable");
    case RunOutcome::NoRefreshFunction:
        return QStringLiteral("no-refresh-function");
    case RunOutcome::TimedOut:
        return QStringLiteral("timed-out");
    case RunOutcome::Offline:
        return QStringLiteral("offline");
    }
    return {};
}

std::optional<RunOutcome> fromStored(const QString &stored)
{
    // The words are those the history stored before it stored identifiers; they are never
    // to be reworded here, whatever the status shows.
    static const QStringList earlierWords { QStringLiteral("已刷新"), QStringLiteral("登录被拒"),
        QStringLiteral("口令未取到"), QStringLiteral("未填写账号"), QStringLiteral("网站打不开"),
        QStringLiteral("页面无刷新功能"), QStringLiteral("超时"), QStringLiteral("网络未连接") };
    const RunOutcome outcomes[]
        = { RunOutcome::Refreshed, RunOutcome::LoginRefused, RunOutcome::KeyUnavailable, RunOutcome::AccountEmpty,
              RunOutcome::SiteUnreachable, RunOutcome::NoRefreshFunction, RunOutcome::TimedOut, RunOutcome::Offline };
    for (int i = 0; i < int(std::size(outcomes)); ++i) {
        if (RunOutcomes::id(outcomes[i]) == stored || earlierWords.at(i) == stored)
            return outcomes[i];
    }
    return std::nullopt;
}

} // namespace RunOutcomes
