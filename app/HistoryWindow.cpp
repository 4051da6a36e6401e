#include "HistoryWindow.h"

#include "AppIcon.h"
#include "Clock.h"
#include "RefreshSchedule.h"
#include "RunJournal.h"
#include "RunLedger.h"
#include "RunWords.h"
#include "WeekView.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

HistoryWindow::HistoryWindow(RunLedger &runs, const RefreshSchedule &schedule, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_runs(runs)
    , m_schedule(schedule)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("最近记录"));
    setWindowIcon(AppIcon::application());
    setWindowRole(QStringLiteral("history"));

    m_week = new WeekView(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("HistorySummary"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("HistoryList"));
    m_list->setHeaderLabels({ QStringLiteral("开始时间"), QStringLiteral("方式"), QStringLiteral("结果"),
        QStringLiteral("用时"), QStringLiteral("网站回复") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The columns fill the window's width: the site's words take what is left over.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(4, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_week);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    resize(640, 560);

    connect(&m_runs, &RunLedger::runEnded, this, &HistoryWindow::add);
    connect(&m_schedule, &RefreshSchedule::changed, this, &HistoryWindow::showSchedule);
    m_read = m_runs.journal().read();
    m_week->setRuns(m_read);
    showSchedule();
    showRuns();
}

void HistoryWindow::add(const RunRecord &run)
{
    // The history is not read again: the run joins what was read.
    m_read.append(run);
    if (m_read.size() > RunJournal::MaxRuns)
        m_read.remove(0, m_read.size() - RunJournal::MaxRuns);
    m_week->addRun(run);
    showRuns();
}

void HistoryWindow::showSchedule()
{
    m_week->setSchedule(m_schedule.window(), m_schedule.pausedUntil());
}

void HistoryWindow::showRuns()
{
    const QList<RunRecord> &runs = m_read;
    m_summary->setText(RunWords::summary(runs, Clock::now(), RunWords::Place::Window));
    m_list->clear();
    const qsizetype first = std::max<qsizetype>(0, runs.size() - ShownRuns);
    const QDate today = Clock::now().date();
    for (qsizetype i = runs.size() - 1; i >= first; --i) {
        const RunRecord &run = runs.at(i);
        const RunWords::Row row = RunWords::row(run, RunWords::Place::Window, today);
        const bool failed = row.failed;
        auto *item = new QTreeWidgetItem(m_list, { row.when, row.trigger, row.outcome, row.duration, row.answer });
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (!run.answer.isEmpty())
            item->setToolTip(4, run.answer);
        if (failed) {
            for (int column = 0; column < 5; ++column)
                item->setForeground(column, QColor(0xb0, 0x20, 0x20));
        }
        item->setData(0, Qt::UserRole, failed);
    }
}
