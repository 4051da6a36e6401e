// A start of the program reduced to its single-instance claim, for races between starts:
// says "ready", waits for a line on standard input, claims the settings folder's instance,
// prints "claimed" or "taken", and keeps what it got until its standard input closes (the
// test closes it once every start has answered).

#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    SingleInstance instance(args.at(1));
    const bool claimed = instance.claim();
    std::printf("%s\n", claimed ? "claimed" : "taken");
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin)) { }
    return 0;
}
