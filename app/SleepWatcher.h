#pragma once

#include <QObject>

#include <memory>

// Tells when the machine wakes from sleep. Linux: logind's PrepareForSleep(false) on the
// system bus; Windows: WM_POWERBROADCAST with PBT_APMRESUMEAUTOMATIC. Where neither is
// there (no system bus, no logind), it never says anything.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    static std::unique_ptr<SleepWatcher> create(QObject *parent = nullptr);

Q_SIGNALS:
    void wokeUp();

protected:
    using QObject::QObject;
};
