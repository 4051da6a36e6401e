#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The days of the week on which scheduled refreshes run (刷新日), 1 = Monday … 7 = Sunday,
// as ISO numbers them. Written as a list of days and ranges: "1-5", "1-6", "1,3,5", "1-7".
class RefreshDays {
public:
    // Every day.
    RefreshDays() = default;
    static RefreshDays everyDay() { return RefreshDays(AllDays); }
    static RefreshDays workingDays() { return RefreshDays(0x1F); }

    // "1-5", "1,3,5", "2-4,6" (blanks allowed around the parts); none for anything else, an
    // empty list among them.
    static std::optional<RefreshDays> parse(const QString &text);
    // The shortest list: "1-7", "1-5", "1,3,5", "1-3,6" ("" with no day on).
    QString toString() const;

    bool contains(int dayOfWeek) const { return dayOfWeek >= 1 && dayOfWeek <= 7 && (m_mask >> (dayOfWeek - 1)) & 1; }
    bool contains(const QDate &date) const { return contains(date.dayOfWeek()); }
    RefreshDays with(int dayOfWeek, bool on) const;
    bool isEmpty() const { return m_mask == 0; }
    bool isEveryDay() const { return m_mask == AllDays; }

    friend bool operator==(const RefreshDays &a, const RefreshDays &b) { return a.m_mask == b.m_mask; }

private:
    static constexpr unsigned AllDays = 0x7F;
    explicit RefreshDays(unsigned mask)
        : m_mask(mask)
    {
    }
    unsigned m_mask = AllDays;
};
