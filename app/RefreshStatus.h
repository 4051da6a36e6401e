#pragma once

#include "RunOutcome.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How refreshing goes, in the words a tray user reads: the last run's time and outcome,
// and when the next scheduled refresh comes. It also says when to warn: after two failed
// runs in a row, until a run refreshes again.
class RefreshStatus {
public:
    static const QString Hint; // "Kestrova排名", the tray icon's first line

    // True when this run begins a spell of trouble: the run that turns the warning on, or a
    // run ending as only the user can mend (登录被拒, 未填写账号, 口令未取到); no other until
    // a run refreshes again.
    // `answer` is the site's words in answer to the run's refresh call, if any.
    bool record(RunOutcome outcome, const QDateTime &at, const QString &answer = {});
    RunOutcome lastOutcome() const { return m_last; }
    bool warns() const { return m_failures >= 2; }

    // "上次 14:03 已刷新" (with 昨天, or a date further back, when the run was not
    // today), or "尚未刷新" before the first run ended.
    QString lastText(const QDateTime &now) const;
    // "下次刷新 14:33", "下次刷新 明天 08:30", "下次刷新 周一 08:30" within the week (or with a
    // date further on), "定时刷新已停止"
    // when the interval is 0, "下次刷新 不在时段内" when no tick lands in the daily window.
    static QString nextText(const std::optional<QDateTime> &next, bool stopped, const QDateTime &now);
    // While the site's login budget is spent, until the user acts. It takes the next
    // refresh's place.
    static const QString StoppedText; // "自动登录已停止：请检查口令，或在窗口中登录一次"

    // The minute a moment is shown as: the next whole minute, never before it.
    static QDateTime minuteShown(const QDateTime &until);
    // While refreshing is paused: "已暂停至 15:40" (or 明天, or a day further on). It takes
    // the next refresh's place.
    static QString pausedText(const QDateTime &until, const QDateTime &now);
    // "周一" … "周日" for 1 … 7.
    static QString weekdayName(int dayOfWeek);

    // The tray icon's tooltip: the hint, then the two facts, a line each; after the last
    // run, the site's words in answer to its refresh call ("网站回复：…"), where it had any.
    QString toolTip(const QString &next, const QDateTime &now) const;
    // The tray menu's first line: both facts on one line.
    QString menuText(const QString &next, const QDateTime &now) const;
    // The main window's short label: the last run and the next refresh, both ("上次 03:15
    // 已刷新，下次 03:45"), or the next refresh alone before the first run ended.
    QString labelText(const QString &next, const QDateTime &now) const;

private:
    // The last run's moment: "14:03", "昨天 14:03" or "12月3日 14:03".
    QString lastMoment(const QDateTime &now) const;

    RunOutcome m_last = RunOutcome::None;
    QDateTime m_at;
    QString m_answer;
    int m_failures = 0;
    bool m_inTrouble = false;
};
