#include "RunRules.h"

#include "SecretForms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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
        return LoginStep::Stopped;
    return LoginStep::Submit;
}

namespace {

    bool saysNotLoggedIn(const QString &text)
    {
        for (const char16_t *words : NotLoggedInWords) {
            if (text.contains(QStringView(words), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    // What a 2xx answer of the handler itself says, where it says no.
    std::optional<CallVerdict> refusalIn(const QString &raw)
    {
        QString text = raw.trimmed();
        // The site's login page, served at the handler's own address.
        if (text.contains(QLatin1String("<form"), Qt::CaseInsensitive)
            && text.contains(QLatin1String("cLogin"), Qt::CaseInsensitive))
            return CallVerdict::ToLoginPage;
        if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
            text = text.mid(1, text.size() - 2); // a JSON string
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (!o.isEmpty()) {
            for (const char *key : { "code", "status", "errcode", "statusCode" }) {
                const QJsonValue v = o.value(QLatin1String(key));
                bool number = v.isDouble();
                int n = number ? v.toInt() : v.toString().toInt(&number);
                if (!number)
                    continue;
                if (n == 401 || n == 403)
                    return CallVerdict::ToLoginPage;
                if (n >= 400 && n <= 599)
                    return CallVerdict::Refused;
            }
            for (const char *key : { "ok", "success", "result" }) {
                const QJsonValue v = o.value(QLatin1String(key));
                if (v.isBool() && !v.toBool())
                    return saysNotLoggedIn(text) ? CallVerdict::ToLoginPage : CallVerdict::Refused;
            }
            return std::nullopt;
        }
        if (text.size() <= ShortAnswerChars && saysNotLoggedIn(text))
            return CallVerdict::ToLoginPage;
        return std::nullopt;
    }

} // namespace

CallVerdict judgeCall(const CallAnswer &answer)
{
    if (answer.status <= 0)
        return CallVerdict::Unanswered;
    // An XMLHttpRequest follows redirects: a handler behind the site's login check that
    // sends an unknown session to the login page ends there.
    // In any letter case, as the site's server reads its paths.
    if (answer.finalUrl.toString().contains(QLatin1String("cLogin"), Qt::CaseInsensitive))
        return CallVerdict::ToLoginPage;
    if (answer.status < 200 || answer.status > 299 || !answer.onRecruitmentSite)
        return CallVerdict::Refused;
    // Sent on to another page (a password to change, a code to type): the handler did
    // not answer the call itself.
    if (answer.finalUrl.path() != answer.requested.path())
        return CallVerdict::Refused;
    return refusalIn(answer.text).value_or(CallVerdict::Answered);
}

QString answerWords(const QString &raw, const QStringList &secrets)
{
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>?"));
    // The password goes first, in every form, before anything else reads the words: a tag
    // taken out could cut it, and an entity or an escape could hide it.
    const QString password = secrets.value(0);
    QString text = SecretForms::blanked(raw.left(20000), password);
    text.remove(hidden);
    text.replace(tags, QStringLiteral(" "));
    for (const QString &secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("…"));
    }
    text = SecretForms::blanked(text.simplified(), password);
    // Nothing that would break a line or hide what follows.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() > MaxAnswerChars) {
        int cut = MaxAnswerChars;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
        // Kept as words are kept: read again, they stay as they are.
        text = text.trimmed();
    }
    return text;
}

bool loginConfirmed(const RunFacts &run)
{
    return run.loginPosted && run.loginKept == true && run.call == CallVerdict::Answered;
}

RunOutcome outcome(const RunFacts &run)
{
    const bool answered = run.call == CallVerdict::Answered;
    if (answered && (!run.loginPosted || run.loginKept == true))
        return RunOutcome::Refreshed;
    if (run.formElsewhere)
        return RunOutcome::FormElsewhere;
    if (run.loginRefused || (run.loginPosted && run.loginKept == false))
        return RunOutcome::LoginRefused;
    if (run.loginsStopped)
        return RunOutcome::LoginsStopped;
    if (run.captchaWanted && !run.loginPosted)
        return RunOutcome::CaptchaWanted;
    if (run.formIncomplete && !run.loginPosted)
        return RunOutcome::FormIncomplete;
    // Not the network's trouble: the page itself would have sent where it must not.
    if (run.requestBlocked)
        return RunOutcome::RequestBlocked;
    if (run.keyWithheld)
        return run.keyUnreadable ? RunOutcome::PasswordUnreadable : RunOutcome::KeyUnavailable;
    if (run.accountEmpty)
        return RunOutcome::AccountEmpty;
    if (run.keptRedirecting)
        return RunOutcome::KeptRedirecting;
    if (run.otherProgram)
        return RunOutcome::OtherProgram;
    if (!run.sitePageCompleted || run.pageFailed)
        return RunOutcome::SiteUnreachable;
    // A posted login whose fate the run never learnt (its proof page did not come) says
    // nothing of the refresh either.
    if (run.loginPosted && !run.loginKept.has_value())
        return RunOutcome::TimedOut;
    // Sent to the login page right after a login the site kept: no fresh login mends it.
    if (run.call == CallVerdict::ToLoginPage && run.loginPosted && run.loginKept == true)
        return RunOutcome::RefusedAfterLogin;
    if (run.call == CallVerdict::ToLoginPage)
        return RunOutcome::LoginLapsed;
    if (run.call == CallVerdict::Refused)
        return RunOutcome::RefreshRefused;
    if (run.scriptRan)
        return RunOutcome::RefreshUnanswered;
    if (run.scriptFailed)
        return RunOutcome::NoRefreshFunction;
    return RunOutcome::TimedOut;
}

} // namespace RunRules
