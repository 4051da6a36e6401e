#include "RowStore.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "ProgramSettings.h"
#include "Settings.h"
#include "SysPublic.h"

#include <QCoreApplication>

namespace {

// A value as the store holds it: trimmed, and none where it cannot be read or holds a
// control character (no value of ours does).
QString stored(const QString &raw)
{
    const QString text = raw.trimmed();
    return Settings::hasControlCharacter(text) ? QString() : text;
}

// The store's text of `key`, as it is ("" where it is not text).
QString raw(const Settings::Key &key)
{
    return ProgramSettings::instance().textOrNothing(key.key());
}

} // namespace

RowStore::RowStore()
{
    // Each value read once, as it is.
    QHash<const Settings::Key *, QString> raws;
    m_row = ScheduleSettings::fromStored([&raws](const Settings::Key &key) {
        const QString text = raw(key);
        raws.insert(&key, text);
        return stored(text);
    });
    // Every value that is there and cannot be read is said once, with what is taken instead.
    const QList<std::pair<const Settings::Key *, QString>> defaults = ScheduleSettings::defaults().stored();
    const QList<std::pair<const Settings::Key *, QString>> read = m_row.stored();
    for (const auto &[key, fallback] : defaults) {
        const QString text = raws.value(key);
        const bool given
            = std::any_of(read.begin(), read.end(), [key = key](const auto &entry) { return entry.first == key; });
        if (text.trimmed().isEmpty() || given)
            continue;
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "RowStore", "the setting %1=%2 cannot be read; %3 is taken instead")
                                               .arg(key->key(), Settings::shownInLog(text), fallback);
    }
    const QString pause = stored(raw(Settings::PausedUntil));
    m_pausedUntil = QDateTime::fromString(pause, Qt::ISODate);
    if (!pause.isEmpty() && !m_pausedUntil.isValid())
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "RowStore", "the setting %1=%2 cannot be read; refreshing is not paused")
                                               .arg(Settings::PausedUntil.key(), Settings::shownInLog(pause));
}

void RowStore::save(const ScheduleSettings &row)
{
    // A stored text reads as the schedule's rules take it: the default where it cannot be
    // read, which is then not written over until the value changes.
    const ScheduleSettings defaults = ScheduleSettings::defaults();
    for (const auto &[key, text] : row.stored()) {
        ProgramSettings::instance().keep(*key, text, [key = key, &defaults](const QString &storedText) {
            const ScheduleSettings read = ScheduleSettings::fromStored([&](const Settings::Key &k) {
                return &k == key ? stored(storedText) : QString();
            }).over(defaults);
            for (const auto &[readKey, readText] : read.stored()) {
                if (readKey == key)
                    return readText;
            }
            return QString();
        });
    }
}

void RowStore::savePause(const QDateTime &until)
{
    if (until == m_pausedUntil || (!until.isValid() && !m_pausedUntil.isValid()))
        return;
    const QString text = until.isValid() ? Clock::stamp(until) : QString();
    if (SaveSetting(Settings::PausedUntil.key(), text))
        m_pausedUntil = until;
}
