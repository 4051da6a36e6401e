#include "RefreshStatus.h"

const QString RefreshStatus::Hint = QStringLiteral("Kestrova排名");

void RefreshStatus::record(RunOutcome outcome, const QDateTime &at)
{
    if (outcome == RunOutcome::None)
        return;
    m_last = outcome;
    m_at = at;
    m_failures = RunOutcomes::failed(outcome) ? m_failures + 1 : 0;
}

QString RefreshStatus::lastText() const
{
    if (m_last == RunOutcome::None)
        return QStringLiteral("尚未刷新");
    return QStringLiteral("上次刷新 %1 %2").arg(m_at.toString(QStringLiteral("HH:mm")), RunOutcomes::text(m_last));
}

QString RefreshStatus::nextText(const std::optional<QDateTime> &next, bool stopped, const QDateTime &now)
{
    if (stopped)
        return QStringLiteral("定时刷新已停止");
    if (!next)
        return QStringLiteral("下次刷新 不在时段内");
    const qint64 days = now.date().daysTo(next->date());
    const QString time = next->toString(QStringLiteral("HH:mm"));
    if (days <= 0)
        return QStringLiteral("下次刷新 %1").arg(time);
    if (days == 1)
        return QStringLiteral("下次刷新 明天 %1").arg(time);
    return QStringLiteral("下次刷新 %1 %2").arg(next->toString(QStringLiteral("M月d日")), time);
}

QString RefreshStatus::toolTip(const QString &next) const
{
    return Hint + QLatin1Char('\n') + lastText() + QLatin1Char('\n') + next;
}

QString RefreshStatus::menuText(const QString &next) const
{
    return lastText() + QStringLiteral("，") + next;
}

QString RefreshStatus::labelText() const
{
    if (m_last == RunOutcome::None)
        return {};
    return QStringLiteral("上次 %1 %2").arg(m_at.toString(QStringLiteral("HH:mm")), RunOutcomes::text(m_last));
}
