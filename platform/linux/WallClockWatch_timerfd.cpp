// Clock changes from the kernel: a CLOCK_REALTIME timerfd armed with
// TFD_TIMER_CANCEL_ON_SET is cancelled when the clock is set and when the machine resumes.
#include "WallClockWatch.h"

#include <QSocketNotifier>
#include <QtGlobal>

#include <cerrno>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace {

// Far enough that it hardly ever rings; it is armed again when it does.
constexpr time_t KeepArmedSeconds = 24 * 3600;
// A process whose reading differs from the kernel's by more reads a shifted clock.
constexpr qint64 ShiftToleranceMs = 1000;

qint64 ms(const timespec &t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

class TimerfdClockWatch : public WallClockWatch {
public:
    explicit TimerfdClockWatch(QObject *parent)
        : WallClockWatch(parent)
        , m_fd(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd < 0) {
            qWarning("could not make a timer on the wall clock (errno %d)", errno);
            return;
        }
        if (!arm())
            return;
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TimerfdClockWatch::readTimer);
    }

    ~TimerfdClockWatch() override
    {
        delete m_notifier;
        if (m_fd >= 0)
            close(m_fd);
    }

    bool announcesChanges() const override
    {
        if (!m_notifier)
            return false;
        // The kernel's own reading, past any library that stands in for clock_gettime.
        timespec process {};
        timespec kernel {};
        clock_gettime(CLOCK_REALTIME, &process);
        if (syscall(SYS_clock_gettime, CLOCK_REALTIME, &kernel) != 0)
            return false;
        return qAbs(ms(process) - ms(kernel)) <= ShiftToleranceMs;
    }

private:
    bool arm()
    {
        // Read as the timer call reads it, so that a library standing in for both agrees.
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        itimerspec at {};
        at.it_value.tv_sec = now.tv_sec + KeepArmedSeconds;
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) != 0) {
            qWarning("could not arm the timer on the wall clock (errno %d)", errno);
            return false;
        }
        return true;
    }

    void readTimer()
    {
        quint64 expirations = 0;
        const ssize_t got = read(m_fd, &expirations, sizeof expirations);
        if (got < 0 && errno == EAGAIN)
            return;
        // Cancelled (ECANCELED): the clock moved. Rung: a day went by, and it is armed again.
        const bool moved = got < 0 && errno == ECANCELED;
        if (!arm()) {
            m_notifier->setEnabled(false);
            return;
        }
        if (moved)
            Q_EMIT changed();
    }

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace

std::unique_ptr<WallClockWatch> WallClockWatch::create(QObject *parent)
{
    return std::make_unique<TimerfdClockWatch>(parent);
}
