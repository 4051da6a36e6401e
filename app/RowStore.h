#pragma once

#include "CommandLine.h"

#include <QDateTime>

// The schedule the user set (the settings row, the days, the spread) and the pause, kept in
// the per-user store (the Settings table) from one start to the next. It writes a value
// only when it differs from what the store holds, so that a start that changes nothing
// writes nothing (a first start creates no store).
class RowStore {
public:
    // Reads what the store holds.
    RowStore();

    // The stored values (those never stored are not given).
    const CommandLine::RowValues &row() const { return m_row; }
    QDateTime pausedUntil() const { return m_pausedUntil; }

    // Stores the values given that differ from the stored ones.
    void save(const CommandLine::RowValues &row);
    void savePause(const QDateTime &until);

private:
    CommandLine::RowValues m_row;
    QDateTime m_pausedUntil;
};
