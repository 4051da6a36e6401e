// The settings row as the settings file keeps it: whatever the file holds, the row read
// has values the window can hold, and it is stored back as it was read.
#include "FuzzInput.h"
#include "RowStore.h"
#include "SysPublic.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    static QTemporaryDir dir;
    static const bool placed = [] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        settingsStoreMoved();
        return QDir().mkpath(dir.filePath(QStringLiteral("vlok")));
    }();
    if (!placed)
        return 0;
    const QString path = dir.filePath(QStringLiteral("vlok/vlok.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write("[General]\n");
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    settingsStoreMoved();
    const RowStore store;
    const ScheduleSettings &row = store.row();
    if (row.intervalMinutes)
        FUZZ_CHECK(ScheduleSettings::isInterval(*row.intervalMinutes));
    if (row.spreadPercent)
        FUZZ_CHECK(ScheduleSettings::isSpread(*row.spreadPercent));
    if (row.start)
        FUZZ_CHECK(row.start->isValid());
    if (row.days)
        FUZZ_CHECK(!row.days->isEmpty());
    RowStore(store).save(row);
    settingsStoreMoved();
    const RowStore again;
    FUZZ_CHECK(again.row() == row);
    return 0;
}
