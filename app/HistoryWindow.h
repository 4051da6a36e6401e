#pragma once

#include <QWidget>

class QLabel;
class QTreeWidget;
class RefreshRuns;
struct RunRecord;

// 最近记录: the last refresh runs, newest first, the failed ones marked, under a line that
// sums up the last 24 hours. The user opens it from the tray menu; it follows the runs as
// they end, and frees itself when closed.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // `runs` must outlive the window.
    explicit HistoryWindow(RefreshRuns &runs, QWidget *parent = nullptr);

    // How many runs the list shows at most.
    static constexpr int ShownRuns = 200;

private:
    void reload();

    RefreshRuns &m_runs;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_list = nullptr;
};
