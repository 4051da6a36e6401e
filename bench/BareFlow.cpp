/*
 * Walks a plain web view through login and refresh, driven by page loads alone. run() opens a
 * window and loads the start page; each finished load comes to loaded(), which either submits the
 * login form and waits for the next load, or runs the refresh script and closes the window. All
 * runs of one object share its profile, so a login lasts until forget().
 */
#include "BareFlow.h"

#include "DomScripts.h"
#include "Uweb.h"

#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

BareFlow::BareFlow(const QString &user, const QString &password)
    : m_user(user)
    , m_password(password)
    , m_profile(std::make_unique<QWebEngineProfile>(QStringLiteral("bench-bare-floor")))
{
}

BareFlow::~BareFlow()
{
    // Null, and so harmless to delete, when the last window has already closed.
    delete m_window.data(); // the page before its profile
}

void BareFlow::forget()
{
    m_profile->cookieStore()->deleteAllCookies();
}

void BareFlow::run(const QUrl &start)
{
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    auto *view = new QWebEngineView(window);
    view->setPage(new QWebEnginePage(m_profile.get(), view));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setGeometry(345, 171, 468, 404);
    m_window = window;
    m_view = view;
    // Tied to destruction, not to closing: done() comes when the window object itself goes.
    connect(window, &QObject::destroyed, this, &BareFlow::done);
    connect(view, &QWebEngineView::loadFinished, this, &BareFlow::loaded);
    window->show();
    view->load(start);
}

void BareFlow::loaded(bool ok)
{
    // After a failed load the window stays open, so whoever waits on running() needs a time limit.
    if (!m_view || !ok)
        return;
    QWebEnginePage *page = m_view->page();
    if (page->url().toString().contains(TFweb::LoginMarker)) {
        // The same three steps, in the page's world, with nothing checked.
        page->runJavaScript(DomScripts::setElementValue(QStringLiteral("u"), 0, m_user));
        page->runJavaScript(DomScripts::setElementValue(QStringLiteral("p"), 0, m_password));
        page->runJavaScript(DomScripts::clickElement(QStringLiteral("ImageButton1"), 0));
        return;
    }
    // Held by value: the callbacks may come after the window has gone.
    QPointer<QWidget> window = m_window;
    page->runJavaScript(DomScripts::execScript(TFweb::RefreshScript), [window](const QVariant &) {
        // As the program's runs do in the bench: closed soon after the script.
        QTimer::singleShot(500, window, [window] {
            if (window)
                window->close();
        });
    });
}
