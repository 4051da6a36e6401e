#pragma once

#include <QtGlobal>

// Figures over a process and all its descendants (the web engine's helper processes too),
// read from /proc.
struct TreeSample {
    double cpuSeconds = 0; // user + system, including reaped children
    qint64 pssKb = 0;
    int processes = 0;
    int renderers = 0; // web engine renderer processes
};

TreeSample sampleTree(qint64 rootPid);
