/*
 * Passes exceptions handed to the application's handler on as OnException; the QPointer makes the
 * handler do nothing once this object is gone, and the destructor clears it.
 */
#include "TApplicationEvents.h"

#include "Application.h"

#include <QPointer>

TApplicationEvents::TApplicationEvents(QObject *parent)
    : QObject(parent)
{
    if (Application *app = Application::instance()) {
        QPointer<TApplicationEvents> self(this);
        app->setExceptionHandler([self](std::exception_ptr error) {
            if (self)
                Q_EMIT self->OnException(error);
        });
    }
}

TApplicationEvents::~TApplicationEvents()
{
    if (Application *app = Application::instance())
        app->setExceptionHandler({});
}
