#pragma once

#include "RunJournal.h"

#include <QList>
#include <QWidget>

class QLabel;
class QTreeWidget;
class RunLedger;
class RefreshSchedule;
class WeekView;

// 最近记录: the last seven days at a glance (WeekView), then the last refresh runs, newest
// first, the failed ones marked, under a line that sums up the last 24 hours. The user
// opens it from the tray menu; it reads the history once and adds the runs as they end,
// and frees itself when closed.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // `runs` and `schedule` must outlive the window.
    HistoryWindow(RunLedger &runs, const RefreshSchedule &schedule, QWidget *parent = nullptr);

    // How many runs the list shows at most.
    static constexpr int ShownRuns = 200;

private:
    void add(const RunRecord &run);
    void showRuns();
    void showSchedule();

    RunLedger &m_runs;
    const RefreshSchedule &m_schedule;
    QList<RunRecord> m_read; // the history as read at the start, and the runs since
    WeekView *m_week = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
};
