#include "RunOutcome.h"

#include "WordTable.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace {

// The status's words for each outcome, and what the user is told of it.
struct Entry : WordEntry<RunOutcome> {
    const char *advice; // what to do, translated; or nothing
    bool needsUser; // only the user can mend it: told at once
};

// clang-format off
const Entry Outcomes[] = {
    { { RunOutcome::Refreshed, "refreshed", u"已刷新", u"已刷新",
        QT_TRANSLATE_NOOP("RunOutcome", "refreshed") }, nullptr, false },
    { { RunOutcome::LoginRefused, "login-refused", u"登录被拒", u"登录被拒",
        QT_TRANSLATE_NOOP("RunOutcome", "login refused") },
        QT_TRANSLATE_NOOP("RunOutcome", "Check the account on the site in a browser, then correct the user name or "
                                        "password in the main window"), true },
    { { RunOutcome::KeyUnavailable, "key-unavailable", u"口令未取到", u"口令未取到",
        QT_TRANSLATE_NOOP("RunOutcome", "password not available") },
        QT_TRANSLATE_NOOP("RunOutcome", "Unlock the desktop's keyring, or type the password into the main window "
                                        "again"), true },
    { { RunOutcome::AccountEmpty, "account-empty", u"未填写账号", u"未填写账号",
        QT_TRANSLATE_NOOP("RunOutcome", "account not filled in") },
        QT_TRANSLATE_NOOP("RunOutcome", "Fill in the user name and the password in the main window"), true },
    { { RunOutcome::SiteUnreachable, "site-unreachable", u"网站打不开", u"网站打不开",
        QT_TRANSLATE_NOOP("RunOutcome", "site unreachable") },
        QT_TRANSLATE_NOOP("RunOutcome", "Check the network and whether the site opens in a browser; if the site has "
                                        "moved, set its address as the README's section \"Configuration\" says"),
        false },
    { { RunOutcome::NoRefreshFunction, "no-refresh-function", u"页面无刷新功能", u"页面无刷新功能",
        QT_TRANSLATE_NOOP("RunOutcome", "no refresh function") },
        QT_TRANSLATE_NOOP("RunOutcome", "Open the site in a browser to see what its page asks for (a password to "
                                        "change, a notice to confirm); if nothing, the site has changed its pages: "
                                        "look out for an update of this program"), false },
    { { RunOutcome::TimedOut, "timed-out", u"超时", u"超时",
        QT_TRANSLATE_NOOP("RunOutcome", "timed out") },
        QT_TRANSLATE_NOOP("RunOutcome", "Try 手动 (manual refresh); the README's section \"Diagnostics\" tells how to "
                                        "see what happened"), false },
    { { RunOutcome::Offline, "offline", u"网络未连接", u"网络未连接",
        QT_TRANSLATE_NOOP("RunOutcome", "offline") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing to do: a refresh follows once the network is back"), false },
    { { RunOutcome::LoginLapsed, "login-lapsed", nullptr, u"登录已失效",
        QT_TRANSLATE_NOOP("RunOutcome", "login lapsed") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing to do: the next run logs in again"), false },
    { { RunOutcome::RefreshRefused, "refresh-refused", nullptr, u"网站未受理刷新",
        QT_TRANSLATE_NOOP("RunOutcome", "refresh not taken") },
        QT_TRANSLATE_NOOP("RunOutcome", "Read the site's answer in 最近记录…; open the site in a browser to see what "
                                        "it asks for"), false },
    { { RunOutcome::RefreshUnanswered, "refresh-unanswered", nullptr, u"刷新无回应",
        QT_TRANSLATE_NOOP("RunOutcome", "refresh unanswered") },
        QT_TRANSLATE_NOOP("RunOutcome", "The refresh went out and the site did not answer in time; nothing to do "
                                        "unless it lasts"), false },
    { { RunOutcome::LoginsStopped, "logins-stopped", nullptr, u"自动登录已停止",
        QT_TRANSLATE_NOOP("RunOutcome", "automatic logins stopped") },
        QT_TRANSLATE_NOOP("RunOutcome", "Check the password, or log in once in the window (在窗口中登录… in the tray "
                                        "menu); 重试登录 sends one more login"), true },
    { { RunOutcome::KeptRedirecting, "kept-redirecting", nullptr, u"网站反复跳转",
        QT_TRANSLATE_NOOP("RunOutcome", "site kept redirecting") },
        QT_TRANSLATE_NOOP("RunOutcome", "Open the site in a browser; if it loops there too, the site is in trouble"),
        false },
    { { RunOutcome::OtherProgram, "other-program", nullptr, u"网站转向其他程序",
        QT_TRANSLATE_NOOP("RunOutcome", "site sent the page to another program") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing was opened. Open the site in a browser to see where its page goes "
                                        "(an e-mail address or an app's link instead of a page)"), false },
    { { RunOutcome::FormElsewhere, "form-elsewhere", nullptr, u"登录表单指向其他网站",
        QT_TRANSLATE_NOOP("RunOutcome", "login form pointed at another site") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing was sent. The login page would have sent the account to another "
                                        "site: check the site's address in a browser before you log in there"),
        true },
    { { RunOutcome::FormIncomplete, "form-incomplete", nullptr, u"登录表单无法提交",
        QT_TRANSLATE_NOOP("RunOutcome", "login form could not be sent") },
        QT_TRANSLATE_NOOP("RunOutcome", "The site's login form wants more than the user name and password (a "
                                        "captcha, a code): log in once in the window (在窗口中登录… in the tray "
                                        "menu)"), true },
    { { RunOutcome::RequestBlocked, "request-blocked", nullptr, u"已拦截发往他站的请求",
        QT_TRANSLATE_NOOP("RunOutcome", "request to another site stopped") },
        QT_TRANSLATE_NOOP("RunOutcome", "While the account was in the site's page, the page tried to send to another "
                                        "site, and the program stopped it; log in once in the window (在窗口中登录… in "
                                        "the tray menu)"), true },
    { { RunOutcome::SiteAddressInvalid, "site-address-invalid", nullptr, u"网站地址无效",
        QT_TRANSLATE_NOOP("RunOutcome", "site address invalid") },
        QT_TRANSLATE_NOOP("RunOutcome", "Correct HRHost or MainHost in the settings file: a host name or IP address, "
                                        "an optional port (1-65535), optionally after http:// or https://, nothing "
                                        "else (the README's section \"Configuration\")"), true },
    { { RunOutcome::Interrupted, "interrupted", nullptr, u"已中断",
        QT_TRANSLATE_NOOP("RunOutcome", "cut short") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing to do: the program ended before the run did"), false },
    { { RunOutcome::CaptchaWanted, "captcha-wanted", nullptr, u"网站要求输入验证码",
        QT_TRANSLATE_NOOP("RunOutcome", "the site wants a code typed by a person") },
        QT_TRANSLATE_NOOP("RunOutcome", "Nothing was sent: the site's login page wants a code only a person can type "
                                        "(验证码); log in once in the window (在窗口中登录… in the tray menu), and "
                                        "later runs ride on that login"), true },
    { { RunOutcome::RefusedAfterLogin, "refused-after-login", nullptr, u"登录后仍不受理刷新",
        QT_TRANSLATE_NOOP("RunOutcome", "refresh refused though the login went through") },
        QT_TRANSLATE_NOOP("RunOutcome", "The site took the login and still refuses the refresh: open the site's own "
                                        "page in a browser, or log in once in the window (在窗口中登录… in the tray "
                                        "menu); automatic logins wait until you act"), true },
    { { RunOutcome::PasswordUnreadable, "password-unreadable", nullptr, u"保存的口令无法读取",
        QT_TRANSLATE_NOOP("RunOutcome", "stored password cannot be read") },
        QT_TRANSLATE_NOOP("RunOutcome", "The stored password cannot be opened (the keyring holds no key for it, or "
                                        "another version stored it): type the password into the main window again"),
        true },
};
// clang-format on

constexpr char Context[] = "RunOutcome";
constexpr WordTable<Entry, std::size(Outcomes), Context> Table(Outcomes);

} // namespace

namespace RunOutcomes {

KESTROVA_WORD_TABLE_CALLS(RunOutcome, Table)

QString advice(RunOutcome outcome)
{
    const Entry *e = Table.entry(outcome);
    return e && e->advice ? QCoreApplication::translate(Context, e->advice) : QString();
}

bool loginByHandHelps(RunOutcome outcome)
{
    // A captcha, a code, a password to check, a page that sends elsewhere by itself, a
    // refresh the site refuses after the program's own login.
    static const RunOutcome helps[] = { RunOutcome::LoginRefused, RunOutcome::LoginsStopped, RunOutcome::FormIncomplete,
        RunOutcome::RequestBlocked, RunOutcome::CaptchaWanted, RunOutcome::RefusedAfterLogin };
    return std::find(std::begin(helps), std::end(helps), outcome) != std::end(helps);
}

bool needsUser(RunOutcome outcome)
{
    const Entry *e = Table.entry(outcome);
    return e && e->needsUser;
}

} // namespace RunOutcomes
