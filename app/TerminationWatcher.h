#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the system's requests to end the program (SIGTERM, SIGINT and SIGHUP on Unix)
// into a signal on the GUI thread, so that the program ends as if its window were
// closed. Unix: the signal handler only writes one byte into a socket pair; the notifier
// on the other end does the rest in the event loop. One instance at a time.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
