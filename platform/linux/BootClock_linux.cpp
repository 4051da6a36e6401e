// The clock that goes on while the machine sleeps: CLOCK_BOOTTIME; the kernel's id of
// this boot.
#include "Clock.h"

#include <QFile>

#include <time.h>

qint64 Clock::systemSinceBootMs()
{
    timespec t {};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

QString Clock::systemBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().trimmed());
}
