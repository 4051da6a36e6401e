#include "RunLedger.h"

RunLedger::RunLedger(QObject *parent)
    : QObject(parent)
{
}

void RunLedger::record(const RunRecord &run)
{
    if (run.outcome == RunOutcome::RefusedAfterLogin)
        m_guard.stopUntilTheUserActs();
    m_journal.append(run);
    Q_EMIT runEnded(run);
}
