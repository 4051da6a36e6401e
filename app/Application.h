#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>

// The application object. It routes every exception that escapes an event handler to one
// application-wide handler instead of aborting.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    static Application *instance();

    // Qt's own texts (edit boxes' context menus, the time pickers' menus) in Simplified
    // Chinese, as the rest of the window, whatever the system language. False when the
    // translation is not installed.
    bool installChineseTranslations();

    // Hands freed heap back to the system a little later, once what was freed has gone
    // (after a page was let go: a refresh window leaves megabytes of freed heap behind, and
    // months in the tray should not keep the peak of the busiest run).
    void trimHeapSoon();

    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    void setExceptionHandler(ExceptionHandler handler);
    // Exceptions that escaped a handler and were discarded, for diagnostics.
    int discardedExceptions() const { return m_discarded; }

    bool notify(QObject *receiver, QEvent *event) override;

Q_SIGNALS:
    // The program is about to end (QCoreApplication::quit(), a signal, the session's end),
    // before Qt closes the windows still open.
    void quitting();

protected:
    bool event(QEvent *event) override;

private:
    void trimHeap();

    ExceptionHandler m_handler;
    int m_discarded = 0;
};
