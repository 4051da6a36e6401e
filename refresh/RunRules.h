#pragma once

#include "RunOutcome.h"

// The refresh window's two decisions, as pure rules: what to do on a login page, and how
// a run ended. Only the top-level page drives a run: a frame's completion proves nothing.
namespace RunRules {

// What a window knows when a top-level login page of some host has completed.
struct LoginPage {
    bool onRecruitmentSite = false; // the page is served by the recruitment site itself
    bool postedThisRun = false; // this window submitted the form already: the page came back
    bool keyWithheld = false; // the stored password cannot be opened yet
    bool accountEmpty = false; // the user name or password box is empty
    int allowedSubmissions = 0; // what the account's shared budget allows now (LoginGuard)
};

enum class LoginStep {
    Foreign, // nothing typed: the account goes only to the recruitment site
    Refused, // the site answered this run's submission with its login page: the run ends
    KeyWithheld, // nothing typed: no password to type yet
    AccountEmpty, // nothing typed: a blank login is a failed login to the site
    HeldBack, // the budget of unconfirmed submissions is spent: the site refused the account
    Submit, // type the account and press the login button (once per run)
};

// The first of these that applies, in the order of LoginStep.
LoginStep onLoginPage(const LoginPage &page);

// What a window met during its run (top-level pages only).
struct RunFacts {
    bool scriptRan = false; // the refresh script ran on a member page without an error
    bool loginRefused = false; // the login page came back after this run's submission
    bool loginHeldBack = false; // a login page came while the budget was spent
    // After this run's submission, a page came that is neither the login page nor a member
    // page (the refresh script failed on it): the site's own page of refusal.
    bool refusedElsewhere = false;
    bool keyWithheld = false;
    bool accountEmpty = false;
    bool sitePageCompleted = false; // a page of the recruitment site completed
    bool pageFailed = false; // a top-level page came with an HTTP error or a network error
    bool scriptFailed = false; // the refresh script failed on a member page
};

// How the run ended (RunOutcome lists the order in which the outcomes win).
RunOutcome outcome(const RunFacts &run);

} // namespace RunRules
