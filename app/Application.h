#pragma once

#include <QApplication>
#include <QList>
#include <QPointer>

#include <exception>
#include <functional>

// The application object. It owns the windows that are created on demand (refresh
// windows) and destroys the ones still open at exit, and it routes every exception that
// escapes an event handler to one application-wide handler instead of aborting.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    // Qt's own texts (edit boxes' context menus, the time pickers' menus) in Simplified
    // Chinese, as the rest of the window, whatever the system language. False when the
    // translation is not installed.
    bool installChineseTranslations();

    // The window is destroyed with the application if it has not freed itself before.
    void adopt(QWidget *window);
    // Destroys every adopted window still alive; call before the web profile goes.
    void destroyOwnedWindows();

    // Hands freed heap back to the system a little later, once what was freed has gone
    // (after a page was let go).
    void trimHeapSoon();

    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    void setExceptionHandler(ExceptionHandler handler);
    // Exceptions that escaped a handler and were discarded, for diagnostics.
    int discardedExceptions() const { return m_discarded; }

    // Brings the application back from the tray or the minimised state; does nothing
    // while its main window is showing normally.
    void Restore(QWidget *mainWindow);
    static bool isMinimized(const QWidget *mainWindow);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void ownedWindowGone();
    void trimHeap();

    QList<QPointer<QWidget>> m_owned;
    ExceptionHandler m_handler;
    int m_discarded = 0;
};
