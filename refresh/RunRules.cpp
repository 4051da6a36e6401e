#include "RunRules.h"

namespace RunRules {

LoginStep onLoginPage(const LoginPage &page)
{
    if (!page.onRecruitmentSite)
        return LoginStep::Foreign;
    if (page.postedThisRun)
        return LoginStep::Refused;
    if (page.keyWithheld)
        return LoginStep::KeyWithheld;
    if (page.accountEmpty)
        return LoginStep::AccountEmpty;
    if (page.allowedSubmissions <= 0)
        return LoginStep::HeldBack;
    return LoginStep::Submit;
}

RunOutcome outcome(const RunFacts &run)
{
    if (run.scriptRan)
        return RunOutcome::Refreshed;
    if (run.loginRefused || run.loginHeldBack || run.refusedElsewhere)
        return RunOutcome::LoginRefused;
    if (run.keyWithheld)
        return RunOutcome::KeyUnavailable;
    if (run.accountEmpty)
        return RunOutcome::AccountEmpty;
    if (!run.sitePageCompleted || run.pageFailed)
        return RunOutcome::SiteUnreachable;
    if (run.scriptFailed)
        return RunOutcome::NoRefreshFunction;
    return RunOutcome::TimedOut;
}

} // namespace RunRules
