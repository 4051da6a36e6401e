#pragma once

#include "RunOutcome.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The refresh window's decisions, as pure rules: what to do on a login page, what the
// site's answer to the refresh call says, and how a run ended. Only the top-level page
// drives a run: a frame's completion proves nothing.
namespace RunRules {

// Top-level documents a run may load, its proof of the login included; a site that keeps
// sending the window on (a refresh loop between two pages) ends the run as the last begins.
inline constexpr int MaxPagesPerRun = 20;
// The site's words kept of an answer, at most.
inline constexpr int MaxAnswerChars = 200;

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
    Stopped, // the budget of unconfirmed submissions is spent: nothing goes out until the user acts
    Submit, // type the account and press the login button (once per run)
};

// The first of these that applies, in the order of LoginStep.
LoginStep onLoginPage(const LoginPage &page);

// The refresh call's answer, as the page saw it.
struct CallAnswer {
    QUrl requested; // where the call went
    int status = 0; // the HTTP status of its answer; 0 when none came (a network error)
    QUrl finalUrl; // where the answer came from, after redirects
    bool onRecruitmentSite = false; // finalUrl is served by the recruitment site
    QString text; // the answer's text, as it came (its first part)
};

// Short answers that say the member is not logged in, whatever else they say.
inline constexpr const char16_t *NotLoggedInWords[]
    = { u"请先登录", u"未登录", u"请登录", u"登录超时", u"not logged in", u"login required" };
// An answer of at most this many characters is read for those words.
inline constexpr int ShortAnswerChars = 100;

enum class CallVerdict {
    Answered, // the site's handler itself answered with a 2xx status
    ToLoginPage, // the call was sent on to the login page: the site's login has lapsed
    Refused, // an error status, or an answer from some other page or site
    Unanswered, // nothing came back
};

// The handler answered only when its own address answered: 2xx, on the recruitment site,
// at the path that was called, and nowhere near the login page; and when its words do not
// say no: the site's login page itself (its form, or the login marker in it), JSON whose
// ok, success or result is false or whose code or status is a refusal (401 and 403: not
// logged in), or a short text with the words of NotLoggedInWords.
CallVerdict judgeCall(const CallAnswer &answer);

// What a run keeps of an answer's text: tags removed, blanks collapsed, at most
// MaxAnswerChars characters; any of `secrets` (the account as typed: the password first,
// then the user name) that appears is blanked out, the password in every form it may take
// (SecretForms) and any run of more than three of its characters.
QString answerWords(const QString &raw, const QStringList &secrets = {});

// What a window met during its run (top-level pages only).
struct RunFacts {
    bool scriptRan = false; // the refresh script ran on a page without an error
    bool scriptFailed = false; // the refresh script failed (threw, or no function)
    bool callSent = false; // the refresh call's request was seen going out
    std::optional<CallVerdict> call; // the refresh call's answer, once one came
    bool loginPosted = false; // this run submitted the login form
    bool loginRefused = false; // the login page came back after this run's submission
    // After this run's submission and its refresh, the start page once more: whether the
    // site kept the login (it asked for none), once the page came.
    std::optional<bool> loginKept;
    bool loginsStopped = false; // a login page came while the budget was spent
    bool formElsewhere = false; // the login form would have sent the account to another site
    bool formIncomplete = false; // the login form could not be sent (a field it needs is empty)
    bool requestBlocked = false; // a request to another host was stopped (the account was in the page)
    bool captchaWanted = false; // the login form holds a code box for a person, empty
    bool keyWithheld = false;
    bool keyUnreadable = false; // ... and the stored password cannot be opened at all
    bool accountEmpty = false;
    bool sitePageCompleted = false; // a page of the recruitment site completed
    bool pageFailed = false; // a top-level page came with an HTTP error or a network error
    bool keptRedirecting = false; // MaxPagesPerRun top-level documents came
    bool otherProgram = false; // the top-level page went to an address for another program
};

// Whether the run's login, if it posted one, is confirmed: the site kept it and answered
// the refresh call.
bool loginConfirmed(const RunFacts &run);

// How the run ended (RunOutcome lists the order in which the outcomes win).
RunOutcome outcome(const RunFacts &run);

} // namespace RunRules
