#include "RowStore.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "Settings.h"
#include "SysPublic.h"

#include <QCoreApplication>

namespace {

// A value as the store holds it; one with a control character in it (a NUL, a line break)
// is no value of ours, and reads as none.
QString stored(const Settings::Key &key, QStringList *refused = nullptr)
{
    QString text;
    try {
        text = LoadSetting(key.key()).trimmed();
    } catch (const SettingError &) {
        return {};
    }
    for (const QChar c : std::as_const(text)) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            if (refused)
                *refused << key.key();
            return {};
        }
    }
    return text;
}

// What a value that cannot be read is, as the log shows it.
QString shown(QString value)
{
    for (QChar &c : value) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return value.left(60);
}

} // namespace

RowStore::RowStore()
    : m_row(ScheduleSettings::fromStored([](const Settings::Key &key) { return stored(key); }))
{
    // Every value that is there and cannot be read is said once, with what is taken instead.
    const ScheduleSettings taken = ScheduleSettings::defaults();
    const QList<std::pair<const Settings::Key *, QString>> defaults = taken.stored();
    const QList<std::pair<const Settings::Key *, QString>> read = m_row.stored();
    for (const auto &[key, fallback] : defaults) {
        QString raw;
        try {
            raw = LoadSetting(key->key());
        } catch (const SettingError &) {
            continue;
        }
        const bool given
            = std::any_of(read.begin(), read.end(), [key = key](const auto &entry) { return entry.first == key; });
        if (raw.trimmed().isEmpty() || given)
            continue;
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "RowStore", "the setting %1=%2 cannot be read; %3 is taken instead")
                                               .arg(key->key(), shown(raw), fallback);
    }
    // A value that cannot be read is not given: the row keeps what it has, and the value is
    // not written over until it changes.
    for (const auto &[key, text] : ScheduleSettings::defaults().stored())
        m_texts.insert(key->key(), text);
    for (const auto &[key, text] : m_row.stored())
        m_texts.insert(key->key(), text);
    const QString pause = stored(Settings::PausedUntil);
    m_pausedUntil = QDateTime::fromString(pause, Qt::ISODate);
    if (!pause.isEmpty() && !m_pausedUntil.isValid())
        qCWarning(lcSettings).noquote() << QCoreApplication::translate(
            "RowStore", "the setting %1=%2 cannot be read; refreshing is not paused")
                                               .arg(Settings::PausedUntil.key(), shown(pause));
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
