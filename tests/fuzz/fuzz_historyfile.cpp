// A whole history file: read, it gives at most the runs kept, by their start; a run added
// to it is read back (among the others: a line of the file may start later still).
#include "FuzzInput.h"
#include "RunJournal.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runs.log"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    RunJournal journal(path);
    const QList<RunRecord> runs = journal.read();
    FUZZ_CHECK(runs.size() <= RunJournal::MaxRuns);
    for (qsizetype i = 1; i < runs.size(); ++i)
        FUZZ_CHECK(runs.at(i - 1).started <= runs.at(i).started);
    RunRecord run;
    run.started = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    run.outcome = RunOutcome::Refreshed;
    if (journal.append(run)) {
        const QList<RunRecord> after = journal.read();
        FUZZ_CHECK(std::any_of(after.cbegin(), after.cend(),
            [&run](const RunRecord &r) { return r.started == run.started && r.outcome == run.outcome; }));
    }
    return 0;
}
