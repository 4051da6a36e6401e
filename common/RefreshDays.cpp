/*
 * Turns a text of weekdays and ranges into a bit mask and back, day 1 in the lowest bit.
 * Overlapping or repeated parts simply merge.
 */
#include "RefreshDays.h"

#include <QStringList>

std::optional<RefreshDays> RefreshDays::parse(const QString &text)
{
    // "1-3,6" sets bits 0 to 2 and bit 5, giving 0x27.
    unsigned mask = 0;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString part = raw.trimmed();
        const qsizetype dash = part.indexOf(QLatin1Char('-'));
        const auto day = [](const QString &t) -> int {
            bool ok = false;
            const int d = t.trimmed().toInt(&ok);
            // 0 stands for "not a day". The plus sign needs its own test because toInt accepts it.
            return ok && d >= 1 && d <= 7 && !t.trimmed().startsWith(QLatin1Char('+')) ? d : 0;
        };
        const int first = day(dash < 0 ? part : part.left(dash));
        const int last = dash < 0 ? first : day(part.mid(dash + 1));
        // One bad part refuses the whole text: "5-2" runs backwards, and "-3" has nothing before
        // its dash.
        if (first == 0 || last == 0 || last < first)
            return std::nullopt;
        for (int d = first; d <= last; ++d)
            mask |= 1u << (d - 1);
    }
    return RefreshDays(mask);
}

QString RefreshDays::toString() const
{
    QStringList parts;
    for (int d = 1; d <= 7; ++d) {
        if (!contains(d))
            continue;
        int last = d;
        while (last < 7 && contains(last + 1))
            ++last;
        if (last - d >= 1)
            parts << QStringLiteral("%1-%2").arg(d).arg(last);
        else
            parts << QString::number(d);
        // The loop's own step then moves past the run just written.
        d = last;
    }
    return parts.join(QLatin1Char(','));
}

RefreshDays RefreshDays::with(int dayOfWeek, bool on) const
{
    // Also keeps the shift below from getting a negative count.
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return *this;
    const unsigned bit = 1u << (dayOfWeek - 1);
    return RefreshDays(on ? m_mask | bit : m_mask & ~bit);
}
