// Writes refresh runs to the run history at `path` as fast as it can, until it is killed.

#include "RunJournal.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    RunJournal journal(app.arguments().at(1));
    RunRecord run;
    run.started = QDateTime::currentDateTime();
    run.outcome = RunOutcome::Refreshed;
    for (qint64 i = 0;; ++i) {
        run.durationMs = i;
        journal.append(run);
    }
}
