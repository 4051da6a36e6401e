// A start of the program reduced to its single-instance claim, for races between starts:
// waits until the given moment (milliseconds since the epoch), claims the settings
// folder's instance, prints "claimed" or "taken", and keeps what it got for a moment.

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    const qint64 startAt = args.at(2).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < startAt) { }
    SingleInstance instance(args.at(1));
    const bool claimed = instance.claim();
    std::printf("%s\n", claimed ? "claimed" : "taken");
    std::fflush(stdout);
    QThread::msleep(300);
    return 0;
}
