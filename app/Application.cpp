#include "Application.h"

#include "HeapTrim.h"
#include "Translations.h"

#include <QLibraryInfo>
#include <QSessionManager>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The main window ends the program (it quits explicitly); a refresh window closing
    // while the main window sits in the tray must not.
    setQuitOnLastWindowClosed(false);
    // What the program says outside its window follows the user's language.
    Translations::install(*this);
    // The session starts the program through its autostart entry, in the tray and with the
    // settings row's options. A session manager that restored it as well would start it a
    // second time, with its window shown.
    const auto neverRestore = [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); };
    connect(this, &QGuiApplication::commitDataRequest, this, neverRestore, Qt::DirectConnection);
    connect(this, &QGuiApplication::saveStateRequest, this, neverRestore, Qt::DirectConnection);
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

bool Application::installChineseTranslations()
{
    auto *translator = new QTranslator(this);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installTranslator(translator);
    return true;
}

void Application::trimHeapSoon()
{
    QTimer::singleShot(2000, this, &Application::trimHeap);
}

void Application::trimHeap()
{
    HeapTrim::giveBack();
}

void Application::setExceptionHandler(ExceptionHandler handler)
{
    m_handler = std::move(handler);
}

bool Application::event(QEvent *event)
{
    // Qt closes every window as it quits: the runs still going are told first, as far as
    // they got, not as windows closed by hand.
    if (event->type() == QEvent::Quit)
        Q_EMIT quitting();
    return QApplication::event(event);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ++m_discarded;
        if (m_handler) {
            try {
                m_handler(std::current_exception());
            } catch (...) {
            }
        }
        return false;
    }
}
