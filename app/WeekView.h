#pragma once

#include "NextRefresh.h"
#include "RunJournal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>

#include <optional>

// The last seven days at a glance, above the history's list: a row a day (its name and
// date), the hours across, the daily window and the days off shaded, each run a mark at
// the time it began, coloured by how it ended, and the pause drawn where one lasts; the
// legend below. A mark's tooltip is its row of the list. Drawn with Qt's own painting, in
// the palette's colours (light or dark) and at any device pixel ratio.
class WeekView : public QWidget {
    Q_OBJECT
public:
    static constexpr int Days = 7;

    // How a run is drawn.
    enum class Kind { Refreshed, Trouble, Skipped, CutShort };
    static Kind kind(RunOutcome outcome);
    static QColor colour(Kind kind);

    explicit WeekView(QWidget *parent = nullptr);

    // The runs (any number, oldest first); those of the seven days up to `today` are drawn.
    void setRuns(const QList<RunRecord> &runs);
    void addRun(const RunRecord &run);
    // The schedule as it is set now: its daily window and days, and the pause, if one lasts.
    void setSchedule(const NextRefresh::Window &window, const std::optional<QDateTime> &pausedUntil);
    // The last day drawn (today by the program's clock unless set).
    void setToday(const QDate &today);
    QDate today() const;

    // Where things are drawn, in the widget's coordinates.
    QRectF dayRow(int daysAgo) const;
    QRectF markRect(const RunRecord &run) const;
    // The run whose mark is at `point`, if any.
    std::optional<RunRecord> runAt(const QPointF &point) const;
    int drawnRuns() const { return int(m_runs.size()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF hoursArea() const;
    qreal xOf(const QTime &time) const;
    void keepWeek();

    QList<RunRecord> m_runs;
    NextRefresh::Window m_window;
    std::optional<QDateTime> m_pausedUntil;
    QDate m_today;
};
