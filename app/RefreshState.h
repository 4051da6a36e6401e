#pragma once

#include "RefreshStatus.h"
#include "RunOutcome.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

class RefreshSchedule;
class RunLedger;
class TTimer;
struct RunRecord;

// How refreshing goes, in one place and without a window: the last run (its end, outcome
// and the site's words), the trouble spell, whether automatic logins are stopped, the pause,
// the next refresh. It follows the runs' ends (the ledger), the schedule and the login budget,
// takes up the history at a start, and says when any of it changes, also when the words shown
// change with the time alone (at midnight, as a pause ends). The tray, the main window's label
// and the trouble notice are its views.
class RefreshState : public QObject {
    Q_OBJECT
public:
    // `ledger` and `schedule` must outlive this object.
    RefreshState(RunLedger &ledger, RefreshSchedule &schedule, QObject *parent = nullptr);
    ~RefreshState() override;

    // The last run and the trouble spell.
    const RefreshStatus &status() const { return m_status; }
    bool warns() const { return m_status.warns(); }
    bool loginsStopped() const;
    // Automatic logins left before they stop.
    int loginsLeft() const;
    std::optional<QDateTime> pausedUntil() const;

    // The words of what comes next (logins stopped, the pause, or the next refresh), and the
    // views' words with it, at `now`.
    QString nextText(const QDateTime &now) const;
    QString toolTip(const QDateTime &now) const;
    QString menuText(const QDateTime &now) const;
    QString labelText(const QDateTime &now) const;

    // How refreshing went before this start (oldest first): the last run, the warning and the
    // trouble spell go on from there, and nobody is told again.
    void recall(const QList<RunRecord> &runs);

Q_SIGNALS:
    // Something shown may have changed.
    void changed();
    // A run began a spell of trouble (once a spell), ending as `outcome`.
    void troubleBegan(RunOutcome outcome);

private:
    void record(const RunRecord &run);
    // Says it changed, and looks again when the words may change with the time alone.
    void announce();

    RunLedger &m_ledger;
    RefreshSchedule &m_schedule;
    RefreshStatus m_status;
    TTimer *m_nextChange = nullptr;
};
