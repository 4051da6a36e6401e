#pragma once

#include <QString>

#include <optional>

// How a refresh run ended, as the window that ran it knows. The first that applies wins,
// in the order RunRules::outcome gives. A window the user closed by hand, or one ended as
// the program ends, has none.
enum class RunOutcome {
    None,
    Refreshed, // the site's refresh handler itself answered the refresh call (2xx)
    LoginRefused, // the site did not take this run's login (its login page came back)
    KeyUnavailable, // a login page came while the stored password could not be opened yet
    AccountEmpty, // a login page came and the user name or password box is empty
    SiteUnreachable, // no page of the site completed, or a page came as an HTTP or network error
    NoRefreshFunction, // a page of the site completed, but the refresh script failed on it
    TimedOut, // the watchdog ended the window for any other reason
    Offline, // a scheduled tick found the network disconnected: no window was opened
    LoginLapsed, // the refresh call was sent on to the login page: the site's login lapsed
    RefreshRefused, // the refresh call met an error status or another page, not the handler
    RefreshUnanswered, // the refresh call went out, and no answer came while the window was open
    LoginsStopped, // a login page came while automatic logins are stopped (the budget is spent)
    KeptRedirecting, // the site sent the window on from page to page, more than a run loads
    FormElsewhere, // the login form would have sent the account to another site: refused, nothing sent
    FormIncomplete, // the login form could not be sent: it wants a field the program does not fill
    RequestBlocked, // the page tried to send to another host while it held the account: stopped
    SiteAddressInvalid, // the site's address in the settings cannot be used: no window was opened
    Interrupted, // the program ended before the run did (no answer of the site had come)
    CaptchaWanted, // the login form wants a code typed by a person (a captcha): nothing sent
    RefusedAfterLogin, // the site took this run's login and still sent the refresh to its login page
    PasswordUnreadable, // a login page came, and the stored password cannot be opened at all
    OtherProgram, // a page of the site went to an address for another program (mailto:, an app's)
};

// Every outcome's words, kept in one table (RunOutcome.cpp).
namespace RunOutcomes {

// The outcome's words, as the status shows them ("" for None).
QString text(RunOutcome outcome);
// What the user can do about it ("" where nothing is to be done), in the user's language.
QString advice(RunOutcome outcome);
// The outcome as printed for a terminal (--history), in the user's language.
QString printed(RunOutcome outcome);
// The outcome's identifier, as the run history stores it: it never changes with the words.
QString id(RunOutcome outcome);
// The outcome of a stored identifier, or of the words that lines written before stored.
std::optional<RunOutcome> fromStored(const QString &stored);
// Outcomes that only the user can mend: they are told at once.
bool needsUser(RunOutcome outcome);
// Outcomes where a person logging in once (在窗口中登录…) gets through: their notice offers it.
bool loginByHandHelps(RunOutcome outcome);
// Everything but Refreshed is a failed run, except None, Offline and Interrupted: being
// offline, or ending the program during a run, is not the program failing.
inline bool failed(RunOutcome outcome)
{
    return outcome != RunOutcome::None && outcome != RunOutcome::Refreshed && outcome != RunOutcome::Offline
        && outcome != RunOutcome::Interrupted;
}

} // namespace RunOutcomes
