#pragma once

#include <QObject>

#include <memory>

// Tells when the system's wall clock moved against the steady one: set by hand or by the
// time service, or carried ahead over a sleep. Linux: a timer on CLOCK_REALTIME that the
// kernel cancels whenever the clock is set or the machine resumes; Windows: WM_TIMECHANGE
// and the resume broadcast. Quiet otherwise: nothing wakes the program while the clock
// keeps its pace.
class WallClockWatch : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<WallClockWatch> create(QObject *parent = nullptr);

    // The system tells of every move of the wall clock that this process reads. Not where
    // the watch could not be set up, nor where the process's wall clock is not the
    // system's (a preloaded library that shifts it hears nothing from the system): its
    // owner then has to compare the clocks itself.
    virtual bool announcesChanges() const = 0;

Q_SIGNALS:
    void changed();

protected:
    using QObject::QObject;
};
