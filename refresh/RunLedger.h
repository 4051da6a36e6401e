#pragma once

#include "LoginGuard.h"
#include "RunJournal.h"

#include <QObject>

// What the runs leave behind, apart from their windows and the web profile: the history,
// the login budget, and each run's end as it comes. The tray's status and the history
// window read it; RefreshRuns, which owns the profile and the windows, writes to it.
class RunLedger : public QObject {
    Q_OBJECT
public:
    explicit RunLedger(QObject *parent = nullptr);

    LoginGuard &loginGuard() { return m_guard; }
    const LoginGuard &loginGuard() const { return m_guard; }
    const RunJournal &journal() const { return m_journal; }

    // A run ended: it goes into the history (durably, before anyone hears of it) and is
    // told. A refusal after a good login stops the logins until the user acts.
    void record(const RunRecord &run);

Q_SIGNALS:
    // A run ended, as written to the history.
    void runEnded(const RunRecord &run);

private:
    LoginGuard m_guard;
    RunJournal m_journal;
};
