/*
 * Turns run records into display text and sums up the last day. row() fills the cells that
 * Row::line() joins, and summary() puts the two numbers from count() into words. Nothing here
 * reads the clock: the caller passes the date and time.
 */
#include "RunWords.h"

#include <QCoreApplication>

RunWords::Row RunWords::row(const RunRecord &run, Place place, const QDate &today)
{
    const bool window = place == Place::Window;
    Row row;
    row.failed = RunOutcomes::failed(run.outcome);
    // Converted first, so that the day compared with `today` and the hour shown are both local.
    const QDateTime at = run.started.toLocalTime();
    // The default `today` is a null date, which equals no valid day, so the window then shows the
    // date too.
    row.when = !window       ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        : at.date() == today ? at.toString(QStringLiteral("HH:mm:ss"))
                             : at.toString(QStringLiteral("M月d日 HH:mm:ss"));
    row.trigger = window ? RunTriggers::text(run.trigger) : RunTriggers::printed(run.trigger);
    row.outcome = (row.failed ? QStringLiteral("✗ ") : QString())
        + (window ? RunOutcomes::text(run.outcome) : RunOutcomes::printed(run.outcome));
    // Divided as a double to keep the fraction: 3240 ms becomes 3.24 and shows as 3.2.
    const double seconds = double(run.durationMs) / 1000.0;
    row.duration = window ? QStringLiteral("%1 秒").arg(seconds, 0, 'f', 1)
                          : QCoreApplication::translate("RunWords", "%1 s").arg(seconds, 0, 'f', 1);
    row.answer = run.answer;
    return row;
}

QString RunWords::Row::line() const
{
    QString line = QStringList { when, trigger, outcome, duration }.join(QStringLiteral("  "));
    if (!answer.isEmpty())
        line += QStringLiteral("  ") + QCoreApplication::translate("RunWords", "site: %1").arg(answer);
    return line;
}

std::pair<int, int> RunWords::count(const QList<RunRecord> &runs, const QDateTime &now)
{
    int refreshed = 0;
    int failed = 0;
    const QDateTime since = now.addSecs(-24 * 3600);
    for (const RunRecord &run : runs) {
        // A run exactly 24 hours old is left out and one starting at `now` is counted. Later
        // starts are skipped, and the list may be in any order.
        if (run.started <= since || run.started > now)
            continue;
        // An outcome that is neither adds to neither number, so the two may sum to less than the
        // runs in the period.
        if (run.outcome == RunOutcome::Refreshed)
            ++refreshed;
        else if (RunOutcomes::failed(run.outcome))
            ++failed;
    }
    return { refreshed, failed };
}

QString RunWords::summary(const QList<RunRecord> &runs, const QDateTime &now, Place place)
{
    const auto [refreshed, failed] = count(runs, now);
    if (place == Place::Window)
        return QStringLiteral("24小时内：%1 次刷新，%2 次失败").arg(refreshed).arg(failed);
    return QCoreApplication::translate("RunWords", "Last 24 hours: %1 refreshed, %2 failed").arg(refreshed).arg(failed);
}
