#include "RefreshStatus.h"

const QString RefreshStatus::Hint = QStringLiteral("Kestrova排名");
const QString RefreshStatus::StoppedText = QStringLiteral("自动登录已停止：请检查口令，或在窗口中登录一次");

bool RefreshStatus::record(RunOutcome outcome, const QDateTime &at, const QString &answer)
{
    if (outcome == RunOutcome::None)
        return false;
    m_last = outcome;
    m_at = at;
    m_answer = answer;
    // Being offline, or a run cut short by the program's end, neither counts toward the
    // warning nor ends it.
    if (outcome == RunOutcome::Offline || outcome == RunOutcome::Interrupted)
        return false;
    m_failures = RunOutcomes::failed(outcome) ? m_failures + 1 : 0;
    if (m_failures == 0) {
        m_inTrouble = false;
        return false;
    }
    // Trouble begins with the warning, or at once where only the user can mend it; it
    // lasts until a run refreshes.
    if (m_inTrouble || !(warns() || RunOutcomes::needsUser(outcome)))
        return false;
    m_inTrouble = true;
    return true;
}

QString RefreshStatus::lastMoment(const QDateTime &now) const
{
    const QString time = m_at.toString(QStringLiteral("HH:mm"));
    // Calendar days, not spans of 24 hours: a run at 23:50 seen at 00:10 gives 1. A run dated
    // after today gives a negative number and shows the time alone.
    const qint64 days = m_at.date().daysTo(now.date());
    if (days <= 0)
        return time;
    if (days == 1)
        return QStringLiteral("昨天 %1").arg(time);
    return QStringLiteral("%1 %2").arg(m_at.toString(QStringLiteral("M月d日")), time);
}

QString RefreshStatus::lastText(const QDateTime &now) const
{
    if (m_last == RunOutcome::None)
        return QStringLiteral("尚未刷新");
    return QStringLiteral("上次 %1 %2").arg(lastMoment(now), RunOutcomes::text(m_last));
}

namespace {
// A moment to come: "14:33", "明天 08:30", "周一 08:30" within the week, "12月24日 08:30".
QString comingMoment(const QDateTime &at, const QDateTime &now)
{
    const qint64 days = now.date().daysTo(at.date());
    const QString time = at.toString(QStringLiteral("HH:mm"));
    if (days <= 0)
        return time;
    if (days == 1)
        return QStringLiteral("明天 %1").arg(time);
    if (days < 7)
        return QStringLiteral("%1 %2").arg(RefreshStatus::weekdayName(at.date().dayOfWeek()), time);
    // Another year is said: a pause until 2999 is not next New Year.
    if (at.date().year() != now.date().year())
        return QStringLiteral("%1 %2").arg(at.toString(QStringLiteral("yyyy年M月d日")), time);
    return QStringLiteral("%1 %2").arg(at.toString(QStringLiteral("M月d日")), time);
}
} // namespace

QString RefreshStatus::weekdayName(int dayOfWeek)
{
    static const char16_t *const names[] = { u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日" };
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(names[dayOfWeek - 1]) : QString();
}

QString RefreshStatus::nextText(const std::optional<QDateTime> &next, bool stopped, const QDateTime &now)
{
    if (stopped)
        return QStringLiteral("定时刷新已停止");
    if (!next)
        return QStringLiteral("下次刷新 不在时段内");
    return QStringLiteral("下次刷新 %1").arg(comingMoment(*next, now));
}

QString RefreshStatus::pausedText(const QDateTime &until, const QDateTime &now)
{
    return QStringLiteral("已暂停至 %1").arg(comingMoment(until, now));
}

QDateTime RefreshStatus::minuteShown(const QDateTime &until)
{
    // The minute shown is never before the moment: a retry at the time shown goes.
    if (until.time().second() == 0 && until.time().msec() == 0)
        return until;
    // At 15:40:20.500 this adds 60000 - 20000 - 500 = 39500 ms, giving 15:41:00.000.
    return until.addMSecs(60000 - until.time().second() * 1000 - until.time().msec());
}

QString RefreshStatus::toolTip(const QString &next, const QDateTime &now) const
{
    QString tip = Hint + QLatin1Char('\n') + lastText(now) + QLatin1Char('\n');
    if (!m_answer.isEmpty())
        tip += QStringLiteral("网站回复：") + m_answer + QLatin1Char('\n');
    return tip + next;
}

QString RefreshStatus::menuText(const QString &next, const QDateTime &now) const
{
    return lastText(now) + QStringLiteral("，") + next;
}

QString RefreshStatus::labelText(const QString &next, const QDateTime &now) const
{
    if (m_last == RunOutcome::None)
        return next;
    // Both, short: "上次 03:15 已刷新，下次 03:45".
    QString shortNext = next;
    // The prefix, five characters with its space, must match what nextText() writes; the stopped
    // and paused texts lack it and pass unchanged.
    if (shortNext.startsWith(QStringLiteral("下次刷新 ")))
        shortNext.replace(0, 5, QStringLiteral("下次 "));
    return QStringLiteral("上次 %1 %2，%3").arg(lastMoment(now), RunOutcomes::text(m_last), shortNext);
}
