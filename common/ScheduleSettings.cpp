/*
 * Lays partly given schedules over one another and converts them to and from the store's texts. An
 * unset optional means "not given" throughout: over keeps the base's value, stored leaves the key
 * out, and fromStored returns it for text it does not accept. Laying a loaded schedule over
 * defaults therefore gives a complete one.
 */
#include "ScheduleSettings.h"

#include "WholeNumber.h"

namespace {
// Used for writing and reading alike, so times survive the round trip; "08:30" without seconds is
// not accepted.
const QString TimeFormat = QStringLiteral("HH:mm:ss");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

ScheduleSettings ScheduleSettings::defaults()
{
    // The values follow the order in which the members are declared; swapping the two flags there
    // would still compile.
    return { 10, QTime(8, 30), QTime(17, 30), false, false, RefreshDays::everyDay(), 0 };
}

ScheduleSettings ScheduleSettings::over(const ScheduleSettings &base) const
{
    ScheduleSettings v = base;
    const auto take = [](auto &into, const auto &given) {
        // Tests whether a value is present, not what it is: a given 0 or false still replaces 10
        // or true.
        if (given)
            into = given;
    };
    take(v.intervalMinutes, intervalMinutes);
    take(v.start, start);
    take(v.end, end);
    take(v.hidden, hidden);
    take(v.training, training);
    take(v.days, days);
    take(v.spreadPercent, spreadPercent);
    return v;
}

// The key pointers refer to the constants in Settings, so they stay valid after this object is
// gone.
QList<std::pair<const Settings::Key *, QString>> ScheduleSettings::stored() const
{
    QList<std::pair<const Settings::Key *, QString>> texts;
    if (intervalMinutes)
        texts.append({ &Settings::Interval, QString::number(*intervalMinutes) });
    if (start)
        texts.append({ &Settings::From, start->toString(TimeFormat) });
    if (end)
        texts.append({ &Settings::To, end->toString(TimeFormat) });
    if (hidden)
        texts.append({ &Settings::Hidden, flag(*hidden) });
    if (training)
        texts.append({ &Settings::Training, flag(*training) });
    if (days)
        texts.append({ &Settings::Days, days->toString() });
    if (spreadPercent)
        texts.append({ &Settings::Vary, QString::number(*spreadPercent) });
    return texts;
}

ScheduleSettings ScheduleSettings::fromStored(const std::function<QString(const Settings::Key &)> &read)
{
    ScheduleSettings v;
    if (const std::optional<int> minutes = WholeNumber::parse(read(Settings::Interval));
        minutes && isInterval(*minutes))
        v.intervalMinutes = minutes;
    for (const auto &[key, into] : { std::pair { &Settings::From, &v.start }, std::pair { &Settings::To, &v.end } }) {
        const QTime t = QTime::fromString(read(*key), TimeFormat);
        if (t.isValid())
            *into = t;
    }
    for (const auto &[key, into] :
        { std::pair { &Settings::Hidden, &v.hidden }, std::pair { &Settings::Training, &v.training } }) {
        const QString text = read(*key);
        // Anything but exactly "0" or "1", such as "true" or an empty text, leaves the flag not
        // given.
        if (text == QLatin1String("0") || text == QLatin1String("1"))
            *into = text == QLatin1String("1");
    }
    v.days = RefreshDays::parse(read(Settings::Days));
    if (v.days && v.days->isEmpty())
        v.days.reset();
    // A spread of 60 is dropped, not cut down to 50.
    if (const std::optional<int> spread = WholeNumber::parse(read(Settings::Vary)); spread && isSpread(*spread))
        v.spreadPercent = spread;
    return v;
}
