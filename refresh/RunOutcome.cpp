#include "RunOutcome.h"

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
        return QStringLiteral("在网站上核对账号，然后改正用户名或口令");
    case RunOutcome::KeyUnavailable:
        return QStringLiteral("解锁桌面的密钥环，或重新输入口令");
    case RunOutcome::AccountEmpty:
        return QStringLiteral("填写两个框");
    case RunOutcome::SiteUnreachable:
        return QStringLiteral("检查网络；网站搬家时检查 HRHost/MainHost");
    case RunOutcome::NoRefreshFunction:
        return QStringLiteral("网站改版了，请留意本程序的更新");
    case RunOutcome::TimedOut:
        return QStringLiteral("试一下“手动”，并参看诊断");
    case RunOutcome::Offline:
        return QStringLiteral("无需处理：网络恢复后会补做一次");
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
