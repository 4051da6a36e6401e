#pragma once

#include "RunOutcome.h"
#include "RunTrigger.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

// One refresh run as the history keeps it: when it started, what started it, how it ended,
// how long it took, and the site's words in answer to its refresh call (at most
// RunRules::MaxAnswerChars, nothing of the account).
struct RunRecord {
    QDateTime started;
    RunTrigger trigger = RunTrigger::Scheduled;
    RunOutcome outcome = RunOutcome::None;
    qint64 durationMs = 0;
    QString answer;

    // When it ended: what "上次 HH:MM" says, live and after a restart alike.
    QDateTime ended() const { return started.addMSecs(durationMs); }
};

// The run history: one line per run that ended, in a file of the user's own (mode 0600 in a
// folder of mode 0700) under the state folder. A line is written whole in one write, and a
// line that a crash or a full disk cut short is passed over when reading and never joined
// to the next. Only the last MaxRuns runs are kept.
class RunJournal {
public:
    static constexpr int MaxRuns = 1000;
    // What the file may hold: the runs kept and those before a trim, each line well under a
    // kilobyte, with room. A larger file, or one that is not a regular file, is set aside
    // (OwnFile), and the history starts anew.
    static constexpr qint64 MaxFileBytes = 2 * 1024 * 1024;
    // A longer line is not a run's.
    static constexpr qsizetype MaxLineBytes = 1024;
    // Longer than any run lasts (a window lives a minute at most); a longer one in the
    // file is not a run's.
    static constexpr qint64 MaxDurationMs = 24LL * 3600 * 1000;

    // $XDG_STATE_HOME/kestrova-refresher/runs.log (~/.local/state/... without the
    // variable); %LOCALAPPDATA%\kestrova-refresher\runs.log on Windows.
    static QString defaultPath();

    explicit RunJournal(const QString &path = defaultPath());

    QString path() const { return m_path; }
    // Appends `run`; false (and said once at warning level) when it could not be written.
    bool append(const RunRecord &run);
    // The last `count` runs (all where negative), by their start, the earliest first.
    QList<RunRecord> read(int count = -1) const;

    // One line of the file, and back (nothing for a line that is not one).
    static QByteArray encode(const RunRecord &run);
    static std::optional<RunRecord> decode(const QByteArray &line);

private:
    void trim();

    QString m_path;
    bool m_warned = false;
    qsizetype m_lines = -1; // the file's lines, once counted
};
