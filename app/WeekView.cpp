#include "WeekView.h"

#include "Clock.h"
#include "RunWords.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const QStringList DayNames { QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日") };
constexpr int Pad = 6;
constexpr int MarkWidth = 3;

QString dayLabel(const QDate &day)
{
    return DayNames.at(day.dayOfWeek() - 1) + QLatin1Char(' ') + day.toString(QStringLiteral("M月d日"));
}
} // namespace

WeekView::Kind WeekView::kind(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Refreshed:
        return Kind::Refreshed;
    case RunOutcome::Offline:
        return Kind::Skipped;
    case RunOutcome::Interrupted:
        return Kind::CutShort;
    default:
        return Kind::Trouble;
    }
}

QColor WeekView::colour(Kind kind)
{
    // Hues that read on a light and on a dark background alike.
    switch (kind) {
    case Kind::Refreshed:
        return QColor(0x2e, 0x9d, 0x4a);
    case Kind::Trouble:
        return QColor(0xd0, 0x34, 0x2c);
    case Kind::Skipped:
        return QColor(0x8a, 0x8a, 0x8a);
    case Kind::CutShort:
        return QColor(0xd9, 0x9a, 0x00);
    }
    return {};
}

WeekView::WeekView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WeekView"));
    setMinimumHeight(sizeHint().height());
}

void WeekView::setRuns(const QList<RunRecord> &runs)
{
    m_runs = runs;
    keepWeek();
    update();
}

void WeekView::addRun(const RunRecord &run)
{
    m_runs.append(run);
    keepWeek();
    update();
}

void WeekView::setSchedule(const NextRefresh::Window &window, const std::optional<QDateTime> &pausedUntil)
{
    m_window = window;
    m_pausedUntil = pausedUntil;
    update();
}

void WeekView::setToday(const QDate &today)
{
    m_today = today;
    keepWeek();
    update();
}

QDate WeekView::today() const
{
    return m_today.isValid() ? m_today : Clock::now().date();
}

void WeekView::keepWeek()
{
    const QDate first = today().addDays(-(Days - 1));
    m_runs.removeIf([first](const RunRecord &r) { return r.started.toLocalTime().date() < first; });
}

QSize WeekView::sizeHint() const
{
    const int line = fontMetrics().height();
    return { 560, line + Days * (line + 4) + line + 3 * Pad };
}

QRectF WeekView::hoursArea() const
{
    const QFontMetrics fm = fontMetrics();
    const qreal left = Pad + fm.horizontalAdvance(dayLabel(QDate(2026, 12, 31))) + Pad;
    const qreal top = Pad + fm.height();
    const qreal bottom = height() - Pad - fm.height() - Pad;
    return QRectF(QPointF(left, top), QPointF(width() - Pad, bottom));
}

QRectF WeekView::dayRow(int daysAgo) const
{
    const QRectF area = hoursArea();
    const qreal rowHeight = area.height() / Days;
    // The oldest day on top, today last.
    const int index = Days - 1 - daysAgo;
    return QRectF(area.left(), area.top() + index * rowHeight, area.width(), rowHeight);
}

qreal WeekView::xOf(const QTime &time) const
{
    const QRectF area = hoursArea();
    return area.left() + area.width() * time.msecsSinceStartOfDay() / (24.0 * 3600 * 1000);
}

QRectF WeekView::markRect(const RunRecord &run) const
{
    const QDateTime at = run.started.toLocalTime();
    const qint64 daysAgo = at.date().daysTo(today());
    if (daysAgo < 0 || daysAgo >= Days)
        return {};
    const QRectF row = dayRow(int(daysAgo));
    const qreal x = xOf(at.time());
    return QRectF(x - MarkWidth / 2.0, row.top() + row.height() * 0.2, MarkWidth, row.height() * 0.6);
}

std::optional<RunRecord> WeekView::runAt(const QPointF &point) const
{
    // The nearest mark within a few pixels; the later run where two overlap.
    std::optional<RunRecord> found;
    qreal best = 4;
    for (const RunRecord &run : m_runs) {
        const QRectF mark = markRect(run);
        if (mark.isNull() || point.y() < mark.top() || point.y() > mark.bottom())
            continue;
        const qreal distance = std::abs(point.x() - mark.center().x());
        if (distance <= best) {
            best = distance;
            found = run;
        }
    }
    return found;
}

void WeekView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPalette pal = palette();
    const QFontMetrics fm = fontMetrics();
    const QRectF area = hoursArea();
    QColor window = pal.color(QPalette::Highlight);
    window.setAlpha(45);
    QColor off = pal.color(QPalette::Mid);
    off.setAlpha(70);

    // The hours across, every three.
    p.setPen(pal.color(QPalette::WindowText));
    for (int hour = 0; hour <= 24; hour += 3) {
        const qreal x = area.left() + area.width() * hour / 24.0;
        const QString text = QString::number(hour);
        p.drawText(QPointF(x - fm.horizontalAdvance(text) / 2.0, Pad + fm.ascent()), text);
        QColor grid = pal.color(QPalette::Mid);
        grid.setAlpha(90);
        p.setPen(grid);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(pal.color(QPalette::WindowText));
    }
    const QDateTime now = Clock::now();
    for (int daysAgo = 0; daysAgo < Days; ++daysAgo) {
        const QDate day = today().addDays(-daysAgo);
        const QRectF row = dayRow(daysAgo);
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QRectF(Pad, row.top(), area.left() - 2 * Pad, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
            dayLabel(day));
        if (!m_window.days.contains(day)) {
            p.fillRect(row, off);
        } else if (m_window.start <= m_window.end) {
            const qreal from = xOf(m_window.start);
            const qreal to = m_window.end == QTime(23, 59, 59) ? area.right() : xOf(m_window.end);
            p.fillRect(QRectF(QPointF(from, row.top() + 1), QPointF(to, row.bottom() - 1)), window);
        }
        // A pause that lasts, from now on.
        if (m_pausedUntil && day == now.date() && *m_pausedUntil > now) {
            const qreal from = xOf(now.time());
            const qreal to = m_pausedUntil->date() > day ? area.right() : xOf(m_pausedUntil->time());
            QColor paused = pal.color(QPalette::WindowText);
            paused.setAlpha(110);
            p.fillRect(QRectF(QPointF(from, row.center().y() - 1), QPointF(to, row.center().y() + 1)), paused);
        }
    }
    for (const RunRecord &run : std::as_const(m_runs)) {
        const QRectF mark = markRect(run);
        if (!mark.isNull())
            p.fillRect(mark, colour(kind(run.outcome)));
    }
    // The legend, in the status's words.
    const struct {
        QColor colour;
        QString text;
    } legend[] = {
        { colour(Kind::Refreshed), QStringLiteral("已刷新") },
        { colour(Kind::Trouble), QStringLiteral("出错") },
        { colour(Kind::Skipped), QStringLiteral("网络未连接") },
        { colour(Kind::CutShort), QStringLiteral("已中断") },
        { window, QStringLiteral("刷新时段") },
        { off, QStringLiteral("不刷新的日子") },
    };
    qreal x = area.left();
    const qreal y = height() - Pad - fm.height();
    for (const auto &entry : legend) {
        p.fillRect(QRectF(x, y + fm.height() / 4.0, fm.height() / 2.0, fm.height() / 2.0), entry.colour);
        x += fm.height() / 2.0 + 4;
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QPointF(x, y + fm.ascent()), entry.text);
        x += fm.horizontalAdvance(entry.text) + 2 * Pad;
    }
}

bool WeekView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<RunRecord> run = runAt(help->pos())) {
            setToolTip(RunWords::row(*run, RunWords::Place::Window, today()).line());
        } else {
            setToolTip(QString());
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QWidget::event(event);
}
