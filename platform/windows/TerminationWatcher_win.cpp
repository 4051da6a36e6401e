#include "TerminationWatcher.h"

// A windowed program on Windows gets no console signals; the end of the session reaches it
// through the application's commit-data request, which the program handles itself.
TerminationWatcher::TerminationWatcher(QObject *parent)
    : QObject(parent)
{
}

TerminationWatcher::~TerminationWatcher() = default;

void TerminationWatcher::readSignal()
{
}
