#pragma once

#include <QObject>

#include <exception>

// Hooks the application's events for a window: every exception that escapes an event
// handler anywhere in the program arrives as OnException.
class TApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit TApplicationEvents(QObject *parent = nullptr);
    ~TApplicationEvents() override;

Q_SIGNALS:
    void OnException(std::exception_ptr error);
};
