#pragma once

#include "ScheduleSettings.h"

#include <QDateTime>

// The schedule the user set and the pause, kept in the per-user store (the Settings table)
// from one start to the next. It writes a value only when it differs from what the stored
// text reads as (the default, where there is none or it cannot be read), so that a start that
// changes nothing writes nothing (a first start creates no store).
class RowStore {
public:
    // Reads what the store holds.
    RowStore();

    // The values the store held at start (those never stored are not given).
    const ScheduleSettings &row() const { return m_row; }
    QDateTime pausedUntil() const { return m_pausedUntil; }

    // Stores the values given that differ from the stored ones.
    void save(const ScheduleSettings &row);
    void savePause(const QDateTime &until);

private:
    ScheduleSettings m_row;
    QDateTime m_pausedUntil;
};
