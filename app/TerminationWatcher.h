#pragma once

#include <QObject>

#include <memory>

// Turns the system's requests to end the program into a signal on the GUI thread, so that
// the program ends as if its window were closed. Unix: SIGTERM, SIGINT and SIGHUP; the
// signal handler only writes one byte into a socket pair, and the notifier on the other end
// does the rest in the event loop. Windows: the end of the session, told to a hidden
// top-level window; the signal comes before the system's message is answered. One
// instance at a time.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    // The number signalled for the end of the Windows session, which is no Unix signal.
    static constexpr int SessionEnd = 0;

    explicit TerminationWatcher(QObject *parent = nullptr);
    ~TerminationWatcher() override;

Q_SIGNALS:
    // signalNumber: the Unix signal, or SessionEnd.
    void terminationRequested(int signalNumber);

private:
    struct Native;
    std::unique_ptr<Native> m_native;
};
