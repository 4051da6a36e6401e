#include "RowStore.h"

#include "Clock.h"
#include "Settings.h"
#include "SysPublic.h"

namespace {

QString stored(const Settings::Key &key)
{
    try {
        return LoadSetting(key.key()).trimmed();
    } catch (const SettingError &) {
        return {};
    }
}

} // namespace

RowStore::RowStore()
    : m_row(ScheduleSettings::fromStored(stored))
{
    // A value that cannot be read is not given: the row keeps what it has, and the value is
    // not written over until it changes.
    for (const auto &[key, text] : ScheduleSettings::defaults().stored())
        m_texts.insert(key->key(), text);
    for (const auto &[key, text] : m_row.stored())
        m_texts.insert(key->key(), text);
    m_pausedUntil = QDateTime::fromString(stored(Settings::PausedUntil), Qt::ISODate);
}

void RowStore::save(const ScheduleSettings &row)
{
    for (const auto &[key, text] : row.stored()) {
        if (m_texts.value(key->key()) != text && SaveSetting(key->key(), text))
            m_texts.insert(key->key(), text);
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
