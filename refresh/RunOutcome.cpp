#include "RunOutcome.h"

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

} // namespace RunOutcomes
