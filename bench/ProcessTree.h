#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

// One process of a tree: what it is (the program, or the web engine helper's --type) and
// the memory only it holds.
struct ProcessFigure {
    qint64 pid = 0;
    QString kind;
    qint64 privateDirtyKb = 0;
    double cpuSeconds = 0; // its own, and its reaped children's (a zygote's renderers)
};

// Figures over a process and all its descendants (the web engine's helper processes too),
// read from /proc.
struct TreeSample {
    double cpuSeconds = 0; // user + system, including reaped children
    // Time on a CPU of each thread alive now, to the nanosecond, by thread id (the ticks
    // above are 10 ms: too coarse for an idle process).
    QHash<qint64, qint64> threadCpuNs;
    QHash<qint64, QString> threadNames; // "process kind/thread name"
    qint64 pssKb = 0;
    int processes = 0;
    int renderers = 0; // web engine renderer processes
    QList<ProcessFigure> members;
};

// What a sample reads: the memory figures cost the reader milliseconds of its own CPU for a
// large process (the kernel walks its page tables), which a sample of CPU alone leaves out.
enum class Sampling { WithMemory, CpuOnly };

// The process rootPid and its descendants; apartPid, if given, is left out with its own
// (a process the bench started beside the program, not part of it).
TreeSample sampleTree(qint64 rootPid, qint64 apartPid = 0, Sampling sampling = Sampling::WithMemory);

// Nanoseconds on a CPU between two samples, by thread name ("process kind/thread name"): of
// the threads in both, and all of those that came after the first (a thread that ended
// between them takes its last moments with it).
QHash<QString, qint64> threadCpuNsByName(const TreeSample &before, const TreeSample &after);
// The busiest of those first: "name 1.2 ms, …" (at most `count`), each divided by `per`.
QString busiestThreads(const QHash<QString, qint64> &byName, int count, int per = 1);
// CPU seconds between two samples of the processes other than the root (the engine's
// helpers: zygotes, with the renderers they reaped, and renderers alive).
double helperCpuSecondsBetween(const TreeSample &before, const TreeSample &after, qint64 rootPid);
