#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>
#include <utility>

// A timer in the manner of the classic desktop toolkits: an interval in milliseconds and
// an enabled state. Setting either to a new value restarts the count; setting the value
// it already has changes nothing (QTimer restarts on every setInterval). An interval of 0
// keeps the timer from firing until a non-zero interval is set.
//
// It counts on the program's steady clock (Clock::steadyMs), which stops while the machine
// sleeps; it also keeps the wall-clock moment its next tick is due, so that an owner who
// sees the wall clock jump can arm it again for the time that is really left. Every timer
// of the program is one of these: where a test moves the clock, deliverDue() gives each
// timer the ticks that fell due, in the order they fell due.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent = nullptr);
    TTimer(int intervalMs, bool enabled, QObject *parent = nullptr);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    // Negative values are taken as 0.
    void setInterval(int ms);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // A single-shot timer disables itself as it ticks.
    void setSingleShot(bool single) { m_singleShot = single; }
    bool isSingleShot() const { return m_singleShot; }
    // Enabled, counting from now, whether or not it was counting already.
    void start();
    void stop() { setEnabled(false); }

    // True while a tick is due (enabled with a non-zero interval).
    bool isCounting() const { return m_dueSteady.has_value(); }
    // Milliseconds until the next tick, or -1 when none is due.
    int remainingTime() const;
    // The wall-clock moment the next tick is due (invalid when none is), and, while OnTimer
    // is delivered, the one the tick being delivered was due at.
    QDateTime dueAt() const { return m_due; }
    QDateTime tickDue() const { return m_tickDue; }
    // The next tick comes at `due` by the wall clock (at once when that has passed); the
    // interval counts on from that tick as usual. Nothing while the timer does not count.
    void armAt(const QDateTime &due);

    // `slot` runs once, `ms` from now, unless `context` has gone by then.
    template<typename Slot>
    static void singleShot(int ms, QObject *context, Slot slot)
    {
        auto *timer = new TTimer(ms, true, context);
        timer->setSingleShot(true);
        connect(timer, &TTimer::OnTimer, context, std::move(slot));
        connect(timer, &TTimer::OnTimer, timer, &QObject::deleteLater);
    }

    // The steady-clock moment the earliest tick of any timer of this thread is due, if one is.
    static std::optional<qint64> earliestDue();
    // Delivers every tick of this thread's timers that the steady clock has reached, the
    // earliest first (for a clock that was moved rather than run).
    static void deliverDue();

Q_SIGNALS:
    void OnTimer();

private:
    void restart();
    void countFor(qint64 ms, const QDateTime &due);
    void tick();

    QTimer m_timer;
    std::optional<qint64> m_dueSteady;
    QDateTime m_due;
    QDateTime m_tickDue;
    int m_interval = 1000;
    bool m_enabled = true;
    bool m_singleShot = false;
};
