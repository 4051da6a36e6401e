#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

// A timer in the manner of the classic desktop toolkits: an interval in milliseconds and
// an enabled state. Setting either to a new value restarts the count; setting the value
// it already has changes nothing (QTimer restarts on every setInterval). An interval of 0
// keeps the timer from firing until a non-zero interval is set.
//
// It counts on Qt's steady clock, which stops while the machine sleeps; it also keeps the
// wall-clock moment its next tick is due, so that an owner who sees the wall clock jump
// can arm it again for the time that is really left.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);
    TTimer(int intervalMs, bool enabled, QObject *parent = nullptr);

    int Interval() const { return m_interval; }
    // Negative values are taken as 0.
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // True while a tick is due (enabled with a non-zero interval).
    bool isCounting() const { return m_timer.isActive(); }
    // Milliseconds until the next tick, or -1 when none is due.
    int remainingTime() const { return m_timer.remainingTime(); }
    // The wall-clock moment the next tick is due (invalid when none is), and, while OnTimer
    // is delivered, the one the tick being delivered was due at.
    QDateTime dueAt() const { return m_due; }
    QDateTime tickDue() const { return m_tickDue; }
    // The next tick comes at `due` by the wall clock (at once when that has passed); the
    // interval counts on from that tick as usual. Nothing while the timer does not count.
    void armAt(const QDateTime &due);

Q_SIGNALS:
    void OnTimer();

private:
    void restart();

    QTimer m_timer;
    QDateTime m_due;
    QDateTime m_tickDue;
    int m_interval = 1000;
    bool m_enabled = true;
};
