#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

// One value's words (see WordTable); a table's entries may be of a type made from this one,
// with more of their own after.
template<typename Enum>
struct WordEntry {
    Enum value;
    const char *id; // as files store it; never changes
    const char16_t *earlier; // the words lines stored before identifiers (never reworded); or none
    const char16_t *text; // the words shown
    const char *printed; // for a terminal, translated
};

// A table of words for an enumeration, one entry a value: the identifier a file stores for
// it (which never changes), the words that lines written before identifiers stored (never
// reworded; or none), the words the program shows, and those printed for a terminal
// (translated in `Context`). An entry type has these as `value`, `id`, `earlier`, `text` and
// `printed`, and may carry more of its own.
template<typename Entry, std::size_t Size, const char *Context>
class WordTable {
public:
    using Value = decltype(Entry::value);

    explicit constexpr WordTable(const Entry (&entries)[Size])
        : m_entries(entries)
    {
    }

    // The value's entry, or null for a value the table does not hold.
    const Entry *entry(Value value) const
    {
        for (const Entry &e : m_entries) {
            if (e.value == value)
                return &e;
        }
        return nullptr;
    }

    QString text(Value value) const
    {
        const Entry *e = entry(value);
        return e ? QString::fromUtf16(e->text) : QString();
    }

    QString id(Value value) const
    {
        const Entry *e = entry(value);
        return e ? QString::fromLatin1(e->id) : QString();
    }

    QString printed(Value value) const
    {
        const Entry *e = entry(value);
        return e ? QCoreApplication::translate(Context, e->printed) : QString();
    }

    // The value of a stored identifier, or of the words stored before identifiers.
    std::optional<Value> fromStored(const QString &stored) const
    {
        for (const Entry &e : m_entries) {
            if (stored == QLatin1String(e.id) || (e.earlier && stored == QStringView(e.earlier)))
                return e.value;
        }
        return std::nullopt;
    }

private:
    const Entry (&m_entries)[Size];
};

// The four calls every table's namespace offers (text, id, printed, fromStored), defined on
// `table` for `Enum`: written once here, inside the table's namespace.
#define KESTROVA_WORD_TABLE_CALLS(Enum, table)                                                                         \
    QString text(Enum value)                                                                                           \
    {                                                                                                                  \
        return table.text(value);                                                                                      \
    }                                                                                                                  \
    QString id(Enum value)                                                                                             \
    {                                                                                                                  \
        return table.id(value);                                                                                        \
    }                                                                                                                  \
    QString printed(Enum value)                                                                                        \
    {                                                                                                                  \
        return table.printed(value);                                                                                   \
    }                                                                                                                  \
    std::optional<Enum> fromStored(const QString &stored)                                                              \
    {                                                                                                                  \
        return table.fromStored(stored);                                                                               \
    }
