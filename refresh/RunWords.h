#pragma once

#include "RunJournal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// The words of the run history, for the history window (最近记录…, always in Chinese) and for
// --history (in the user's language): one maker of a run's row for both, and the last 24
// hours' sum.
struct RunWords {
    // Where the words are shown.
    enum class Place {
        Window, // "14:03:07", "定时", "✗ 登录被拒", "3.2 秒"
        Terminal, // "2026-12-14 14:03:07", "scheduled", "✗ login refused", "3.2 s"
    };

    // A run's row: its cells, a failed run's outcome marked "✗ ".
    struct Row {
        QString when;
        QString trigger;
        QString outcome;
        QString duration;
        QString answer; // the site's words, or ""
        bool failed = false;
        // The row as one line of --history: the cells two blanks apart, the site's words
        // last ("site: …", "网站回复：…").
        QString line() const;
    };

    // `today` decides whether the window shows the date too.
    static Row row(const RunRecord &run, Place place, const QDate &today = {});

    // The runs of the last 24 hours before `now` that refreshed, and those that failed.
    static std::pair<int, int> count(const QList<RunRecord> &runs, const QDateTime &now);
    // The last 24 hours before `now`: "24小时内：18 次刷新，2 次失败" in the window, and in the
    // user's language on the terminal.
    static QString summary(const QList<RunRecord> &runs, const QDateTime &now, Place place);
};
