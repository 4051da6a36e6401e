#include "RowStore.h"

#include "Settings.h"
#include "SysPublic.h"
#include "TimeOfDay.h"

namespace {

const QString TimeFormat = QStringLiteral("HH:mm:ss");

QString stored(const Settings::Key &key)
{
    try {
        return LoadSetting(key.key()).trimmed();
    } catch (const SettingError &) {
        return {};
    }
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes `value` under `key` when it differs from the stored one (from the default, where
// none is stored); the value is then the stored one.
template<typename T>
void keep(std::optional<T> &storedValue, const std::optional<T> &value, const Settings::Key &key, const QString &text)
{
    if (!value || storedValue == value || (!storedValue && text == key.fallback()))
        return;
    if (SaveSetting(key.key(), text))
        storedValue = value;
}

} // namespace

RowStore::RowStore()
{
    // A value that cannot be read is not given: the row keeps what it has.
    if (const std::optional<int> minutes = TimeOfDay::parseWholeNumber(stored(Settings::Interval));
        minutes && *minutes >= 0 && *minutes <= TimeOfDay::MaxMinutes)
        m_row.intervalMinutes = minutes;
    for (const auto &[key, into] :
        { std::pair { &Settings::From, &m_row.start }, std::pair { &Settings::To, &m_row.end } }) {
        const QTime t = QTime::fromString(stored(*key), TimeFormat);
        if (t.isValid())
            *into = t;
    }
    for (const auto &[key, into] :
        { std::pair { &Settings::Hidden, &m_row.hidden }, std::pair { &Settings::Training, &m_row.training } }) {
        const QString v = stored(*key);
        if (v == QLatin1String("0") || v == QLatin1String("1"))
            *into = v == QLatin1String("1");
    }
    m_row.days = RefreshDays::parse(stored(Settings::Days));
    const std::optional<int> spread = TimeOfDay::parseWholeNumber(stored(Settings::Vary));
    if (spread && *spread >= 0 && *spread <= 50)
        m_row.spreadPercent = spread;
    m_pausedUntil = QDateTime::fromString(stored(Settings::PausedUntil), Qt::ISODate);
}

void RowStore::save(const CommandLine::RowValues &row)
{
    keep(m_row.intervalMinutes, row.intervalMinutes, Settings::Interval,
        QString::number(row.intervalMinutes.value_or(0)));
    keep(m_row.start, row.start, Settings::From, row.start ? row.start->toString(TimeFormat) : QString());
    keep(m_row.end, row.end, Settings::To, row.end ? row.end->toString(TimeFormat) : QString());
    keep(m_row.hidden, row.hidden, Settings::Hidden, flag(row.hidden.value_or(false)));
    keep(m_row.training, row.training, Settings::Training, flag(row.training.value_or(false)));
    keep(m_row.days, row.days, Settings::Days, row.days ? row.days->toString() : QString());
    keep(m_row.spreadPercent, row.spreadPercent, Settings::Vary, QString::number(row.spreadPercent.value_or(0)));
}

void RowStore::savePause(const QDateTime &until)
{
    if (until == m_pausedUntil || (!until.isValid() && !m_pausedUntil.isValid()))
        return;
    const QString text
        = until.isValid() ? until.toOffsetFromUtc(until.offsetFromUtc()).toString(Qt::ISODate) : QString();
    if (SaveSetting(Settings::PausedUntil.key(), text))
        m_pausedUntil = until;
}
